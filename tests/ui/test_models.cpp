/*
 * Exercises the tessel UI helpers: TesselModel init and dispose across views that own or borrow a
 * model, per-key models in TesselDynamicModels, and form-field controllers. It also covers the
 * English-only localisation delegate, the widget-list helpers, safeSetState, the date-picker theme
 * and animation setup. Counters record how often each model's initState and dispose run, and most
 * lifecycle checks compare those counts.
 */
#include "support/calendar_texts.h"
#include <QDateEdit>
#include "ui/tessel/animations.h"
#include "ui/tessel/ff_localizations.h"
#include "ui/tessel/form_field_controller.h"
#include "ui/tessel/tessel_model.h"
#include "ui/tessel/tessel_utils.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QSignalSpy>
#include <QTextCharFormat>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Shared by reference with the models, so the counts survive the models' deletion.
struct Counters
{
    int inits = 0;
    int disposes = 0;
};

class ChildModel : public TesselModel
{
public:
    explicit ChildModel(Counters &c, QObject *parent = nullptr) : TesselModel(parent), m_c(c) { }
    QString text;

protected:
    void initState(QObject *) override
    {
        ++m_c.inits;
        // Set only on init, so a later value other than "first" shows the same instance was kept.
        text = QStringLiteral("first");
    }
    void dispose() override { ++m_c.disposes; }

private:
    Counters &m_c;
};

class ParentModel : public TesselModel
{
public:
    ParentModel(Counters &own, Counters &child) : m_own(own), m_child(child) { }
    ChildModel *childModel = nullptr;

protected:
    void initState(QObject *) override
    {
        ++m_own.inits;
        // Created with this model as its QObject parent, so the child model is deleted with it
        // even though the child view only borrows it.
        childModel = new ChildModel(m_child, this); // owned by this model
    }
    void dispose() override
    {
        ++m_own.disposes;
        // The parent disposes its child explicitly, since a borrowed child model is not disposed
        // with its view.
        childModel->disposeModel();
    }

private:
    Counters &m_own;
    Counters &m_child;
};

// A component view: takes a parent-owned model or makes its own.
class ChildView : public QWidget
{
public:
    ChildView(Counters &c, ChildModel *provided = nullptr)
    {
        // When provided is non-null, the view borrows that model; otherwise the factory makes one
        // that the view owns and disposes.
        m_model = createModel<ChildModel>(this, provided, [&c] { return new ChildModel(c); });
    }
    TesselModelHandle<ChildModel> m_model;
};

class ParentView : public QWidget
{
public:
    ParentView(Counters &own, Counters &child) : m_childCounters(child)
    {
        m_model = createModel<ParentModel>(this, nullptr, [&] { return new ParentModel(own, child); });
        showChild();
    }
    // wrapWithModel hands over the parent's child model as borrowed, so deleting this view leaves
    // the model alive.
    void showChild() { m_child = new ChildView(m_childCounters, wrapWithModel(m_model->childModel)); }
    void hideChild()
    {
        // Deletes only the view; the model's view pointer is cleared, but the model keeps its
        // state.
        delete m_child;
        m_child = nullptr;
    }
    Counters &m_childCounters;
    TesselModelHandle<ParentModel> m_model;
    ChildView *m_child = nullptr;
};
}

TEST(TesselModelLifecycle, AViewsOwnModelIsInitialisedOnceAndDisposedWithIt)
{
    Counters c;
    QPointer<ChildModel> model;
    {
        ChildView v(c);
        // A QPointer, so the model's deletion with its view shows up as null.
        model = v.m_model.get();
        EXPECT_TRUE(model->initialized());
        EXPECT_EQ(model->view(), &v);
        EXPECT_EQ(c.inits, 1);
    }
    EXPECT_EQ(c.disposes, 1);
    EXPECT_TRUE(model.isNull());
}

TEST(TesselModelLifecycle, ComponentHiddenAndShownAgainKeepsItsParentOwnedModel)
{
    Counters own, child;
    ParentView parent(own, child);
    ChildModel *m = parent.m_model->childModel;
    // False because the model is borrowed from the parent.
    EXPECT_FALSE(m->disposeWithView());
    m->text = QStringLiteral("typed");
    parent.hideChild();
    EXPECT_EQ(child.disposes, 0);
    EXPECT_EQ(m->view(), nullptr);
    parent.showChild();
    EXPECT_EQ(parent.m_child->m_model.get(), m);
    EXPECT_EQ(m->text, QStringLiteral("typed"));
    // Still one init: showing the child again reuses the model rather than initialising it anew.
    EXPECT_EQ(child.inits, 1);
}

TEST(TesselModelLifecycle, ScreenModelDisposesItsComponentModelsOnce)
{
    Counters own, child;
    {
        ParentView parent(own, child);
    }
    EXPECT_EQ(own.disposes, 1);
    // The parent's dispose reaches the child once; deleting the child view adds no second dispose.
    EXPECT_EQ(child.disposes, 1);
}

TEST(TesselModelLifecycle, DisposeRunsOnce)
{
    Counters c;
    ChildModel m(c);
    // Init with no view; dispose is guarded, so repeated disposeModel and maybeDispose calls count
    // once.
    m.init(nullptr);
    m.disposeModel();
    m.disposeModel();
    m.maybeDispose();
    EXPECT_EQ(c.disposes, 1);
}

// ---- per-item models ----

TEST(TesselDynamicModelsTest, KeysKeepTheirModelsAcrossReorderAndRemovedOnesGoAfterTheTurn)
{
    Counters c;
    TesselDynamicModels<ChildModel> models([&c] { return new ChildModel(c); });
    // getModel creates a model on the first request for a key and returns that key's model at the
    // given index afterwards.
    ChildModel *a = models.getModel(QStringLiteral("a"), 0);
    ChildModel *b = models.getModel(QStringLiteral("b"), 1);
    // Lets the event loop run once, closing the first build before the rebuild below.
    QCoreApplication::processEvents();
    EXPECT_EQ(models.size(), 2);

    // Rebuilt in another order, without "a".
    EXPECT_EQ(models.getModel(QStringLiteral("b"), 0), b);
    QPointer<ChildModel> gone = a;
    EXPECT_EQ(*models.indexOf(QStringLiteral("b")), 0);
    // A key not requested in this build is removed only when the event loop next runs, not at
    // once.
    EXPECT_FALSE(gone.isNull()); // not before the turn ends
    QCoreApplication::processEvents();
    EXPECT_TRUE(gone.isNull());
    EXPECT_FALSE(models.contains(QStringLiteral("a")));
    EXPECT_FALSE(models.indexOf(QStringLiteral("a")).has_value());
    EXPECT_EQ(c.disposes, 1);

    // Disposing the registry disposes the remaining model, "b", which brings the count to 2.
    models.dispose();
    EXPECT_EQ(c.disposes, 2);
}

TEST(TesselDynamicModelsTest, RegistryGoneBeforeItsCleanUpIsHarmless)
{
    Counters c;
    {
        TesselDynamicModels<ChildModel> models([&c] { return new ChildModel(c); });
        // The clean-up pending from this turn outlives the registry; running it afterwards must
        // still dispose the model exactly once.
        models.getModel(QStringLiteral("x"), 0);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(c.disposes, 1);
}

// ---- form-field controllers ----

TEST(FormFieldControllerTest, NotifiesOnlyWhenTheValueChanges)
{
    FormFieldController<QString> ctrl(QStringLiteral("a"));
    QSignalSpy spy(&ctrl, &FormFieldControllerBase::valueChanged);
    // Setting the value the controller already has emits nothing.
    ctrl.setValue(QStringLiteral("a"));
    EXPECT_EQ(spy.count(), 0);
    ctrl.setValue(QStringLiteral("b"));
    EXPECT_EQ(spy.count(), 1);
    ctrl.setValue(std::nullopt);
    EXPECT_EQ(spy.count(), 2);
    ctrl.setValue(std::nullopt);
    EXPECT_EQ(spy.count(), 2);
    // reset restores the value the controller was built with.
    ctrl.reset();
    EXPECT_EQ(ctrl.value(), QStringLiteral("a"));
}

TEST(FormFieldControllerTest, ListControllerStartsWithoutValueAndCanBeEditedInPlace)
{
    FormListFieldController<int> ctrl;
    EXPECT_FALSE(ctrl.value().has_value());
    QSignalSpy spy(&ctrl, &FormFieldControllerBase::valueChanged);
    // setValue compares whole lists, so the equal second list emits nothing.
    ctrl.setValue(QList<int>{1});
    ctrl.setValue(QList<int>{1});
    EXPECT_EQ(spy.count(), 1);
    ctrl.valueRef()->append(2);
    // Editing through valueRef changes the list in place without a signal; notifyListeners emits
    // it by hand.
    ctrl.notifyListeners();
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(*ctrl.value(), (QList<int>{1, 2}));
}

// ---- localisation ----

struct LocaleCase
{
    const char *text;
    bool supported;
};

class LocalizationsTest : public ::testing::TestWithParam<LocaleCase>
{
};

TEST_P(LocalizationsTest, OurDelegateSupportsEnglishOnly)
{
    EXPECT_EQ(FFLocalizationsDelegate::isSupported(QString::fromLatin1(GetParam().text)), GetParam().supported);
}

// Only "en" and "en" with an empty region are accepted; a region such as GB, another language or
// an empty string is refused.
INSTANTIATE_TEST_SUITE_P(Locales, LocalizationsTest,
                         ::testing::Values(LocaleCase{"en", true}, LocaleCase{"en_", true},
                                           LocaleCase{"en_GB", false}, LocaleCase{"fr", false},
                                           LocaleCase{"", false}));

TEST(Localizations, LanguagesAndCode)
{
    EXPECT_EQ(FFLocalizations::languages(), QStringList{QStringLiteral("en")});
    EXPECT_EQ(FFLocalizations::of().languageCode(), QStringLiteral("en"));
    // Loading "en_" still reports the bare code "en".
    EXPECT_EQ(FFLocalizationsDelegate::load(QStringLiteral("en_")).languageCode(), QStringLiteral("en"));
    EXPECT_FALSE(FFLocalizationsDelegate::shouldReload());
}

// ---- widget utilities ----

TEST(WidgetLists, DivideAddsSpacersOnlyBetweenNeighbours)
{
    QWidget host;
    auto *a = new QLabel(&host), *b = new QLabel(&host), *c = new QLabel(&host);
    const SpacerFactory spacer = fixedSpacer(0, 8);
    // n widgets give 2n - 1 entries: none for none, one for one, and five for three with a spacer
    // in each gap.
    EXPECT_TRUE(divide({}, spacer).isEmpty());
    EXPECT_EQ(divide({a}, spacer), QList<QWidget *>{a});
    const QList<QWidget *> three = divide({a, b, c}, spacer);
    ASSERT_EQ(three.size(), 5);
    EXPECT_EQ(three[0], a);
    EXPECT_EQ(three[2], b);
    EXPECT_EQ(three[4], c);
    // The factory is called once per gap, so no spacer widget is placed twice.
    EXPECT_NE(three[1], three[3]); // each gap its own spacer
    EXPECT_EQ(three[1]->height(), 8);
    // Giving every entry, spacers included, to host means they are deleted with it.
    for (QWidget *w : three)
        w->setParent(&host);
    EXPECT_EQ(addToStart({a, b}, c), (QList<QWidget *>{c, a, b}));
    EXPECT_EQ(addToEnd({a, b}, c), (QList<QWidget *>{a, b, c}));
}

TEST(SafeSetState, RunsWhileTheViewLivesAndNotAfter)
{
    auto *label = new QLabel;
    QPointer<QLabel> view(label);
    // safeSetState runs the callback and returns true only while the QPointer still points at a
    // live view.
    EXPECT_TRUE(safeSetState(view, [&] { view->setText(QStringLiteral("x")); }));
    EXPECT_EQ(label->text(), QStringLiteral("x"));
    delete label;
    bool ran = false;
    // After deletion the pointer is null, so the callback is skipped and false comes back.
    EXPECT_FALSE(safeSetState(view, [&] { ran = true; }));
    EXPECT_FALSE(ran);
}

TEST(DatePickerTheme, StylesTheCalendarWithTheGivenColours)
{
    QCalendarWidget cal;
    DatePickerTheme t;
    // Colours are given as ARGB: 0xFF1D2C51 is 29, 44, 81 at full alpha, and 0xFFEC7700 is 236,
    // 119, 0.
    t.actionColor = QColor(0xFFEC7700);
    t.headerBackground = QColor(0xFF1D2C51);
    t.headerTextStyle = TextStyle{};
    t.headerTextStyle.color = QColor(Qt::white);
    t.pickerBackground = QColor(Qt::white);
    t.pickerForeground = QColor(0xFF1D2C51);
    t.selectedBackground = QColor(0xFFEC7700);
    EXPECT_EQ(wrapInMaterialDatePickerTheme(&cal, t), &cal);
    const QString css = cal.styleSheet();
    // The stylesheet writes colours as rgba with two decimals; the disabled, hover and pressed
    // entries reuse theme colours with alphas 0.30, 0.04 and 0.12.
    EXPECT_TRUE(css.contains(QStringLiteral("rgba(29, 44, 81, 1.00)")));  // header and foreground
    EXPECT_TRUE(css.contains(QStringLiteral("rgba(29, 44, 81, 0.30)")));  // disabled
    // This colour is not among the fields set on t.
    EXPECT_TRUE(css.contains(QStringLiteral("rgba(28, 68, 148, 1.00)"))); // selected text
    EXPECT_TRUE(css.contains(QStringLiteral("rgba(236, 119, 0, 0.04)"))); // hover
    EXPECT_TRUE(css.contains(QStringLiteral("rgba(236, 119, 0, 0.12)"))); // pressed
    EXPECT_EQ(cal.headerTextFormat().foreground().color(), QColor(0xFF1D2C51));
}

// A date picker speaks the application's language on a machine set up in another.
TEST(DatePickerTheme, MonthAndDayNamesAreTheApplicationsWhateverTheMachines)
{
    // Stands for a machine set up in German while this test runs.
    const GermanMachine german;
    QCalendarWidget calendar;
    calendar.setSelectedDate(QDate(2024, 12, 3));
    wrapInMaterialDatePickerTheme(&calendar, DatePickerTheme {});
    EXPECT_EQ(calendarWords(&calendar), englishCalendarWords(QStringLiteral("December")));

    QDateEdit edit(QDate(2024, 12, 3));
    // A date edit is themed through its pop-up calendar as well, and its own locale becomes
    // English.
    wrapInMaterialDatePickerTheme(&edit, DatePickerTheme {});
    ASSERT_NE(edit.calendarWidget(), nullptr);
    EXPECT_EQ(calendarWords(edit.calendarWidget()), englishCalendarWords(QStringLiteral("December")));
    EXPECT_EQ(edit.locale().language(), QLocale::English);
}

// ---- animations ----

TEST(Animations, EffectsAreBuiltOnceAndActionTriggeredOnesWaitForTheirStart)
{
    int builds = 0;
    AnimationInfo info;
    info.trigger = AnimationTrigger::onActionTrigger;
    info.effectsBuilder = [&] {
        ++builds;
        return QList<AnimationEffect>{AnimationEffect::fade(50)};
    };
    QWidget owner;
    QLabel view(&owner);
    // setupAnimations gives info its controller, which must exist before the trigger is wired.
    setupAnimations({&info}, &owner);
    ASSERT_FALSE(info.controller.isNull());
    animateOnActionTrigger(&view, info);
    // Asking for the effects again must not run the builder a second time.
    info.effects();
    EXPECT_EQ(builds, 1);
    // An action-triggered animation stays stopped until its controller is started.
    EXPECT_EQ(info.controller->state(), QAbstractAnimation::Stopped);
    info.controller->start();
    EXPECT_EQ(info.controller->state(), QAbstractAnimation::Running);
    // The fade must end within the 2 s bound, returning the controller to Stopped.
    EXPECT_TRUE(QTest::qWaitFor([&] { return info.controller->state() == QAbstractAnimation::Stopped; }, 2000));
}

TEST(Animations, PageLoadAnimationStartsWhenTheViewIsShown)
{
    AnimationInfo info;
    info.effectsBuilder = [] { return QList<AnimationEffect>{AnimationEffect::fade(40)}; };
    QWidget view;
    animateOnPageLoad(&view, info);
    // The page-load animation is a QParallelAnimationGroup created as a child of the view.
    auto *group = view.findChild<QParallelAnimationGroup *>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->state(), QAbstractAnimation::Stopped);
    // show() starts the group at once, without an event loop turn.
    view.show();
    EXPECT_EQ(group->state(), QAbstractAnimation::Running);
}

#pragma once

#include "ui/components/scan_pace.h"
#include "ui/pages/checkin/barcode_scan_model.h"
#include "ui/pages/checkin/scan_mode_v2_model.h"
#include "ui/tessel/tessel_model.h"

#include <QAbstractButton>
#include <QVariantMap>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

class FFButtonWidget;
class PaintHold;
class QAction;
class QHBoxLayout;
class QKeyEvent;
class QLineEdit;
class QTimer;
class VarnFooterModel;
class VarnFooterWidget;

// The box "Go to DOB Touchscreen": its label over a keyboard icon.
class DobTouchscreenBox : public QAbstractButton
{
    Q_OBJECT

public:
    explicit DobTouchscreenBox(QWidget *parent = nullptr);
    static QString label() { return QStringLiteral("Go to DOB Touchscreen"); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The external scanner's page: the scanner types a code into the field and
// ends it with Enter; the code is looked up and "Profile" opens. Keys that
// come while the page cannot take them are kept by ScannerKeyCapture. A
// scanner's burst is a code of its own (CodeKeys): what a person typed into
// the field and left there gives way to it.
class BarcodeScanWidget : public QWidget
{
    Q_OBJECT

public:
    explicit BarcodeScanWidget(const QVariantMap &params, QWidget *parent = nullptr);
    ~BarcodeScanWidget() override;

    BarcodeScanModel *model() const { return m_model.get(); }
    QLineEdit *codeField() const { return m_field; }
    FFButtonWidget *enterButton() const { return m_enter; }
    DobTouchscreenBox *dobBox() const { return m_dob; }
    VarnFooterWidget *footer() const { return m_footer; }
    QAction *clearAction() const { return m_clear; }
    bool isKeyboardVisible() const { return m_keyboardVisible; }
    // Keyboard visibility as the platform notifies it.
    void setKeyboardVisible(bool visible);
    // Redraws from the state (the clear icon is decided here).
    void rebuild();

    // The scanner's way in when its keys could not go straight into the
    // field (ScannerKeyCapture). The page can take a scan while it is the
    // router's top page, shown, free of a lookup and with nothing over it.
    bool canTakeScan() const;
    // A whole code: replaces the field's text and is looked up as on Enter.
    void takeScan(const QString &code);
    // The start of a code: replaces the field's text; the rest is typed on.
    void beginCode(const QString &start);
    // The field takes the focus with its text selected, so that the next
    // code replaces it.
    void prepareForNextCode();

signals:
    // A lookup ended and the page stays: it can take the next scan.
    void readyForScan();
    // The page is on show (each time): the scanner's key capture follows it.
    void shown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QHBoxLayout *buildCodeRow();
    void fieldKey(const QKeyEvent *key);
    QCoro::Task<void> goToTouchscreen();
    // Ends the editing and looks the field's text up (Enter, a whole scan).
    void submitField();
    // Nothing of the page is painted while its lookup runs (at most
    // kPaintHoldMs): the next paint is what the answer brings.
    void holdPaintingForLookup();
    static constexpr std::chrono::milliseconds kPaintHoldMs = BarcodeScanModel::kAnswerHold;
    std::unique_ptr<PaintHold> m_lookupHold;
    QCoro::Task<void> lookUp();

    TesselModelHandle<BarcodeScanModel> m_model;
    QLineEdit *m_field = nullptr;
    CodeKeys m_fieldKeys; // the keys typed into the field
    QAction *m_clear = nullptr;
    FFButtonWidget *m_enter = nullptr;
    DobTouchscreenBox *m_dob = nullptr;
    VarnFooterWidget *m_footer = nullptr;
    QTimer *m_debounce = nullptr;
    bool m_keyboardVisible = false;
    bool m_focusedOnce = false;
};

// The camera-scan page; on the desktop only its notice, the camera switch and
// the way to the birth-date pickers.
class ScanModeV2Widget : public QWidget
{
    Q_OBJECT

public:
    explicit ScanModeV2Widget(const QVariantMap &params, QWidget *parent = nullptr);
    ~ScanModeV2Widget() override;

    std::optional<qint64> locationId() const { return m_locationId; }
    FFButtonWidget *cameraSwitch() const { return m_switch; }
    DobTouchscreenBox *dobBox() const { return m_dob; }
    VarnFooterWidget *footer() const { return m_footer; }
    void setKeyboardVisible(bool visible);
    void rebuild();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    TesselModelHandle<ScanModeV2Model> m_model;
    std::optional<qint64> m_locationId;
    FFButtonWidget *m_switch = nullptr;
    DobTouchscreenBox *m_dob = nullptr;
    VarnFooterWidget *m_footer = nullptr;
    bool m_keyboardVisible = false;
};

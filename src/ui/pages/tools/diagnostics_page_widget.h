#pragma once

#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class FFButtonWidget;
class QLineEdit;

namespace DiagnosticsTexts {
inline const QString kTitle = QStringLiteral("Diagnostics Upload");
inline const QString kIntro = QStringLiteral("This tool is for support diagnostics only. \n\nPlease only proceed if "
                                             "advised by a support team member.\n\n This process may take a few "
                                             "minutes.");
inline const QString kCodeLabel = QStringLiteral("Authorization Code");
inline const QString kCodeHint = QStringLiteral("Enter support code");
inline const QString kSend = QStringLiteral("Send Database to Support");
}

// The page's state: the support-code field lives in the view; the model keeps
// the answer of the last send.
class DiagnosticsPageModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;

    QPointer<QLineEdit> supportCodeController;
    // "Success" or "Failed"; unset until a send has answered.
    std::optional<QString> sendResult;
};

// The diagnostics upload (route "DiagnosticsPage"). Object names:
// DiagnosticsBack, DiagnosticsLogo, DiagnosticsBalance, DiagnosticsTitle,
// DiagnosticsIntro, DiagnosticsCodeLabel, DiagnosticsCodeStar,
// DiagnosticsSupportCode, DiagnosticsSend.
class DiagnosticsPageWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DiagnosticsPageWidget(QWidget *parent = nullptr);
    ~DiagnosticsPageWidget() override;

    DiagnosticsPageModel *model() const { return m_model.get(); }

    // "Send Database to Support": upload, result sheet for the display time,
    // then the page closes.
    QCoro::Task<void> send();

private:
    void refresh();

    TesselModelHandle<DiagnosticsPageModel> m_model;
    QLineEdit *m_code = nullptr;
    FFButtonWidget *m_send = nullptr;
    std::function<QCoro::Task<void>()> m_sendAction;
};

#include "ui/actions/confirm_dialog.h"
#include "ui/tessel/await_dialog.h"

#include "ui/tessel/tessel_theme.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

ConfirmDialog::ConfirmDialog(
    const QString &title, const QString &content, const QString &noText, const QString &yesText, QWidget *parent)
    : QDialog(parent)
    , m_title(title)
    , m_content(content)
{
    setWindowTitle(title);
    setModal(true);
    const TesselTheme &theme = TesselTheme::of(parent);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);

    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("ConfirmDialogTitle"));
    titleLabel->setFont(theme.headlineSmall().font());
    layout->addWidget(titleLabel);

    auto *contentLabel = new QLabel(content, this);
    contentLabel->setObjectName(QStringLiteral("ConfirmDialogContent"));
    contentLabel->setWordWrap(true);
    contentLabel->setFont(theme.bodyMedium().font());
    contentLabel->setMinimumWidth(360);
    layout->addWidget(contentLabel);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    m_no = new QPushButton(noText, this);
    m_no->setObjectName(QStringLiteral("ConfirmDialogNo"));
    m_no->setAutoDefault(false);
    m_yes = new QPushButton(yesText, this);
    m_yes->setObjectName(QStringLiteral("ConfirmDialogYes"));
    m_yes->setAutoDefault(false);
    row->addWidget(m_no);
    row->addWidget(m_yes);
    layout->addLayout(row);

    connect(m_no, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_yes, &QPushButton::clicked, this, &QDialog::accept);
}

QString ConfirmDialog::title() const
{
    return m_title;
}

QString ConfirmDialog::content() const
{
    return m_content;
}

QCoro::Task<bool> ConfirmDialog::ask(
    QWidget *parent, QString objectName, QString title, QString content, QString noText, QString yesText)
{
    QPointer<ConfirmDialog> dialog = new ConfirmDialog(title, content, noText, yesText, parent);
    dialog->setObjectName(objectName);
    const int result = co_await openAndAwait(dialog);
    co_return result == QDialog::Accepted;
}

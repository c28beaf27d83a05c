#pragma once

#include "ui/tessel/tessel_model.h"

#include <QPointer>
#include <QWidget>

class IconBarModel;
class IconBarWidget;
class QLineEdit;
class QVBoxLayout;

// The three static pages of a planned messaging feature. They read no data,
// store nothing and send nothing; their buttons only print a line.

// Base of the three models: the top bar's model, made in initState.
class MessagingModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;
    IconBarModel *iconBarModel = nullptr;

protected:
    void initState(QObject *view) override;
    void dispose() override;
};

class MessageModel : public MessagingModel
{
    Q_OBJECT
public:
    using MessagingModel::MessagingModel;
};

class ConversationModel : public MessagingModel
{
    Q_OBJECT
public:
    using MessagingModel::MessagingModel;
    // The message field (its text is never read).
    QPointer<QLineEdit> messageController;
};

class NotificationModel : public MessagingModel
{
    Q_OBJECT
public:
    using MessagingModel::MessagingModel;
    bool onlyShowUnread = false;
};

// The frame of a mock-up page: top bar (back and settings), content, footer
// banner. Object names: MessagingIconBar, MessagingFooter.
class MessagingPage : public QWidget
{
    Q_OBJECT

protected:
    MessagingPage(const QString &name, QWidget *parent);
    // Lays out the bar (over the page model's bar model), the content and the footer.
    void buildFrame(MessagingModel *model);
    QVBoxLayout *content() const { return m_content; }

private:
    QVBoxLayout *m_content = nullptr;
};

// Route "Message": the inbox. Object names: InboxTitle, InboxSearch, InboxAll,
// InboxUnread, InboxNew, InboxEntryName, InboxEntryTitle.
class MessageWidget : public MessagingPage
{
    Q_OBJECT
public:
    explicit MessageWidget(QWidget *parent = nullptr);
    ~MessageWidget() override;
    MessageModel *model() const { return m_model.get(); }

private:
    TesselModelHandle<MessageModel> m_model;
};

// Route "Conversation". Object names: ConversationName, ConversationDay,
// ConversationBubble, ConversationTime, ConversationField.
class ConversationWidget : public MessagingPage
{
    Q_OBJECT
public:
    explicit ConversationWidget(QWidget *parent = nullptr);
    ~ConversationWidget() override;
    ConversationModel *model() const { return m_model.get(); }

private:
    TesselModelHandle<ConversationModel> m_model;
};

// Route "Notification". Object names: NotificationsTitle, NotificationsUnread,
// NotificationsUnreadSwitch, NotificationsHeading, NotificationsEntryTitle.
class NotificationWidget : public MessagingPage
{
    Q_OBJECT
public:
    explicit NotificationWidget(QWidget *parent = nullptr);
    ~NotificationWidget() override;
    NotificationModel *model() const { return m_model.get(); }

private:
    TesselModelHandle<NotificationModel> m_model;
};

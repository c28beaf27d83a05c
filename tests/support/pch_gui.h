// The headers nearly every widget test parses.
#include <QApplication>
#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QtWidgets>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

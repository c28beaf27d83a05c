#pragma once

#include "support/stand_in_server.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

// A stand-in answer that serves `picture` as a PNG image.
inline ScriptedReply pngReply(const QImage &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    ScriptedReply reply = ScriptedReply::withBody(bytes);
    reply.contentType = "image/png";
    return reply;
}

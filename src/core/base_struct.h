#pragma once

#include "core/json_map.h"

#include <QByteArray>
#include <QMetaType>
#include <memory>

// Base of every record: the settings records and the server's records.
class BaseStruct
{
public:
    virtual ~BaseStruct() = default;
    // The record's text map: field order kept, fields without a value left out.
    virtual JsonMap toSerializableMap() const = 0;
    // The JSON text of that map; what the app state stores and routes carry.
    QByteArray serialize() const { return toSerializableMap().toJson(); }
};

using BaseStructPtr = std::shared_ptr<const BaseStruct>;
Q_DECLARE_METATYPE(BaseStructPtr)

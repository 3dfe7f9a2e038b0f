// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

/// JSON with the keys kept in the order they were written: stored records have a fixed key order.
using OrderedJson = nlohmann::ordered_json;

/// Thrown when a decoded JSON value does not have the shape a record needs.
class FormatException : public std::runtime_error {
public:
    explicit FormatException(const std::string& what) : std::runtime_error("FormatException: " + what) {}
};

namespace json_util {

inline QString toQString(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
inline std::string toStd(const QString& s) {
    return s.toStdString();
}

/// Compact text as the stores keep it: no spaces, non-ASCII left as is, invalid text replaced.
inline std::string dump(const OrderedJson& j) {
    return j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}
inline QString dumpQ(const OrderedJson& j) {
    return toQString(dump(j));
}

/// Parses text; throws FormatException when it is not JSON.
inline OrderedJson parse(const QString& text) {
    try {
        return OrderedJson::parse(text.toStdString());
    } catch (const OrderedJson::exception& e) {
        throw FormatException(e.what());
    }
}

/// The text form of any JSON value: a string gives its content, anything else its JSON text.
inline QString anyToText(const OrderedJson& v) {
    if (v.is_string())
        return toQString(v.get<std::string>());
    return dumpQ(v);
}

} // namespace json_util

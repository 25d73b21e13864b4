/*
 * Turns a stored value into JSON and back so that its storage class survives the round trip.
 * ValueJson picks the JSON type from the class; ValueFromJson picks the class from the JSON type
 * and hands objects to FromObject, which takes the two forms a plain JSON scalar cannot carry. A
 * refused value gives false with a reason and leaves the output value as it was.
 */
#include "catalogue/document_values.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace appdetail::host {
namespace {

using Json = nlohmann::ordered_json;
using hostkit::StorageClass;
using hostkit::StoredValue;

constexpr const char* kHexDigits = "0123456789abcdef";

// Takes digits of either case, though ValueJson writes lower case only; -1 marks any other
// character.
int HexValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
}

// The one member of a {"real": ...} or {"blob": ...} object.
bool FromObject(const Json& json, StoredValue* value, std::string* reason) {
    // The size test refuses an object that holds a second key beside the known one.
    if (json.size() == 1 && json.contains("real")) {
        const Json& real = json["real"];
        if (real == "Infinity" || real == "-Infinity") {
            *value = StoredValue::Real(real == "Infinity" ? std::numeric_limits<double>::infinity()
                                                          : -std::numeric_limits<double>::infinity());
            return true;
        }
        *reason = "{\"real\": ...} holds \"Infinity\" or \"-Infinity\" only (a finite REAL is a plain number)";
        return false;
    }
    if (json.size() == 1 && json.contains("blob") && json["blob"].is_string()) {
        const std::string& hex = json["blob"].get_ref<const std::string&>();
        std::string bytes;
        // Stops at the first pair that is not hex and leaves a lone last digit unread, so bad
        // input yields too few bytes. The size test after the loop catches both: "4a4" gives one
        // byte, and 1 * 2 is not 3.
        for (size_t i = 0; i + 1 < hex.size(); i += 2) {
            const int high = HexValue(hex[i]);
            const int low = HexValue(hex[i + 1]);
            if (high < 0 || low < 0) break;
            bytes.push_back(static_cast<char>(high * 16 + low));
        }
        if (bytes.size() * 2 == hex.size()) {
            *value = StoredValue::Blob(std::move(bytes));
            return true;
        }
        *reason = "{\"blob\": ...} holds an even number of hex digits";
        return false;
    }
    *reason = "an object is no value (only {\"real\": \"Infinity\"} and {\"blob\": \"<hex>\"} are)";
    return false;
}

}  // namespace

Json ValueJson(const StoredValue& value) {
    if (value.null) return nullptr;
    switch (value.type) {
        case StorageClass::Integer: return value.integer;
        case StorageClass::Real:
            if (std::isinf(value.real)) return Json{{"real", value.real > 0 ? "Infinity" : "-Infinity"}};
            return value.real;  // written with a fraction or an exponent, shortest round trip
        case StorageClass::Text: return value.bytes;
        case StorageClass::Blob: {
            std::string hex;
            // As unsigned char, a byte from 0x80 up stays positive, so both indexes stay within 0
            // to 15: 0xE9 gives 14 and 9, written "e9".
            for (unsigned char byte : value.bytes) {
                hex.push_back(kHexDigits[byte >> 4]);
                hex.push_back(kHexDigits[byte & 15]);
            }
            return Json{{"blob", hex}};
        }
    }
    return nullptr;
}

bool ValueFromJson(const Json& json, StoredValue* value, std::string* reason) {
    switch (json.type()) {
        case Json::value_t::null: *value = StoredValue::Null(); return true;
        case Json::value_t::number_integer: *value = StoredValue::Integer(json.get<int64_t>()); return true;
        // The JSON parser types an integer without a minus sign as unsigned, so ordinary positive
        // values come this way. 9223372036854775807 passes; one more would not fit the signed cast
        // below.
        case Json::value_t::number_unsigned:
            if (json.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
                *reason = "an integer beyond 64 bits";
                return false;
            }
            *value = StoredValue::Integer(static_cast<int64_t>(json.get<uint64_t>()));
            return true;
        case Json::value_t::number_float: *value = StoredValue::Real(json.get<double>()); return true;
        case Json::value_t::string: *value = StoredValue::Text(json.get<std::string>()); return true;
        case Json::value_t::object: return FromObject(json, value, reason);
        case Json::value_t::boolean:
            *reason = std::string(json.get<bool>() ? "true" : "false") + " is no value";
            return false;
        default: *reason = "an array is no value"; return false;
    }
}

}  // namespace appdetail::host

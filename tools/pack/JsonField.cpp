/*
 * Reads values out of a parsed scene description and turns each mistake into an exception that
 * names its place. Stepping into a member or element makes a new Field with a longer path, and the
 * conversions check type and range before they return a plain value. Failures go through fail(),
 * which throws, so callers need no error checks of their own.
 */
#include "pack/JsonField.h"

#include <cmath>
#include <limits>

namespace vantolux::pack {

namespace {

std::string describe(const std::string& path, const std::string& message) {
    return (path.empty() ? std::string("(top level)") : path) + ": " + message;
}

template <class T>
T integerIn(const Field& field, const char* expectation) {
    const nlohmann::json& j = field.json();
    // The parser stores non-negative integers as unsigned, and is_number_integer() is true for
    // those too, so this case comes first. 70000 read as uint16_t and -1 read as uint8_t both drop
    // to the last line instead of wrapping. 3.0 is a floating-point value and is refused. T must
    // be narrower than 64 bits for the signed comparison to hold.
    if (j.is_number_unsigned()) {
        const auto v = j.get<uint64_t>();
        if (v <= uint64_t(std::numeric_limits<T>::max())) return static_cast<T>(v);
    } else if (j.is_number_integer()) {
        const auto v = j.get<int64_t>();
        if (v >= int64_t(std::numeric_limits<T>::min()) && v <= int64_t(std::numeric_limits<T>::max()))
            return static_cast<T>(v);
    } else {
        field.fail("expected an integer");
    }
    field.fail(std::string("expected ") + expectation);
}

} // namespace

SceneJsonError::SceneJsonError(const std::string& path, const std::string& message)
    : std::runtime_error(describe(path, message)), path_(path), message_(message) {}

void Field::fail(const std::string& message) const { throw SceneJsonError(path_, message); }

void Field::expectObject(std::initializer_list<const char*> allowed) const {
    if (!value_->is_object()) fail("expected an object");
    for (const auto& [name, value] : value_->items()) {
        if (name == "comment") continue;
        bool known = false;
        for (const char* a : allowed) known = known || name == a;
        // The path is built for the unknown member itself, so a misspelling in models[2] is
        // reported as "models[2].parnt: unknown member".
        if (!known) Field(value, path_.empty() ? name : path_ + "." + name).fail("unknown member");
    }
}

// Unlike member(), this answers false for a value that is no object. A member set to null counts
// as present in both.
bool Field::has(const char* name) const { return value_->is_object() && value_->contains(name); }

std::optional<Field> Field::member(const char* name) const {
    if (!value_->is_object()) fail("expected an object");
    const auto it = value_->find(name);
    if (it == value_->end()) return std::nullopt;
    return Field(*it, path_.empty() ? std::string(name) : path_ + "." + name);
}

Field Field::required(const char* name) const {
    std::optional<Field> m = member(name);
    // Reported at the path of the object, with the missing name in the message.
    if (!m) fail(std::string("missing member \"") + name + "\"");
    return *m;
}

size_t Field::size() const {
    if (!value_->is_array()) fail("expected an array");
    return value_->size();
}

void Field::expectSize(size_t count, const char* what) const {
    if (!value_->is_array() || value_->size() != count) fail(std::string("expected ") + what);
}

// The index is not checked: callers first call size() or expectSize(), which also make sure that
// this is an array.
Field Field::operator[](size_t index) const {
    return Field((*value_)[index], path_ + "[" + std::to_string(index) + "]");
}

template <>
bool Field::as<bool>() const {
    if (!value_->is_boolean()) fail("expected true or false");
    return value_->get<bool>();
}

template <>
int32_t Field::as<int32_t>() const {
    return integerIn<int32_t>(*this, "an integer from -2147483648 to 2147483647");
}

template <>
uint32_t Field::as<uint32_t>() const {
    return integerIn<uint32_t>(*this, "an integer from 0 to 4294967295");
}

template <>
uint16_t Field::as<uint16_t>() const {
    return integerIn<uint16_t>(*this, "an integer from 0 to 65535");
}

template <>
uint8_t Field::as<uint8_t>() const {
    return integerIn<uint8_t>(*this, "an integer from 0 to 255");
}

template <>
float Field::as<float>() const {
    if (!value_->is_number()) fail("expected a number");
    const double v = value_->get<double>();
    // Tested as a double, before narrowing: 1e39 is refused here, while 0.1 is merely rounded to
    // the nearest float. Integers are accepted too.
    if (std::fabs(v) > double(std::numeric_limits<float>::max())) fail("number out of range for a 32-bit float");
    return static_cast<float>(v);
}

template <>
std::string Field::as<std::string>() const {
    if (!value_->is_string()) fail("expected a string");
    const auto& s = value_->get_ref<const std::string&>();
    // JSON can spell a zero byte as an escape, so a parsed string may hold one in the middle.
    if (s.find('\0') != std::string::npos) fail("a string cannot hold a zero byte");
    return s;
}

} // namespace vantolux::pack

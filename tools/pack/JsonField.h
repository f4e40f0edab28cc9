#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace vantolux::pack {

// A mistake in a scene description, named by the JSON path that leads to it
// (e.g. "models[2].parent") and what is wrong there.
class SceneJsonError : public std::runtime_error {
public:
    SceneJsonError(const std::string& path, const std::string& message);

    const std::string& path() const { return path_; }
    const std::string& message() const { return message_; }

private:
    std::string path_;
    std::string message_;
};

// A JSON value together with its path, so every conversion that fails can say
// where. Holds a reference: the document must outlive it.
class Field {
public:
    Field(const nlohmann::json& value, std::string path) : value_(&value), path_(std::move(path)) {}

    const nlohmann::json& json() const { return *value_; }
    const std::string& path() const { return path_; }
    [[noreturn]] void fail(const std::string& message) const;

    bool isArray() const { return value_->is_array(); }
    bool isObject() const { return value_->is_object(); }
    bool isString() const { return value_->is_string(); }
    bool isNumber() const { return value_->is_number(); }

    // Objects. `expectObject` also refuses members outside `allowed`, so a
    // misspelt name is reported instead of silently taking a default;
    // "comment" is always allowed.
    void expectObject(std::initializer_list<const char*> allowed) const;
    bool has(const char* name) const;
    std::optional<Field> member(const char* name) const;
    Field required(const char* name) const;

    // Arrays.
    size_t size() const;  // fails unless an array
    void expectSize(size_t count, const char* what) const;
    Field operator[](size_t index) const;

    template <class T>
    T as() const;

    template <class T>
    T get(const char* name, T fallback) const {
        const std::optional<Field> m = member(name);
        return m ? m->as<T>() : fallback;
    }

private:
    const nlohmann::json* value_;
    std::string path_;
};

template <>
bool Field::as<bool>() const;
template <>
int32_t Field::as<int32_t>() const;
template <>
uint32_t Field::as<uint32_t>() const;
template <>
uint16_t Field::as<uint16_t>() const;
template <>
uint8_t Field::as<uint8_t>() const;
template <>
float Field::as<float>() const;
// Strings must not hold a zero byte: the package ends its strings with one.
template <>
std::string Field::as<std::string>() const;

} // namespace vantolux::pack

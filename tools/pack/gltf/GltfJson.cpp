/*
 * Reads the text twice. A SAX pass first counts values and nesting and stops at the first limit
 * exceeded; only if it succeeds does a second parse build the tree, with a callback discarding the
 * "extras" members that the count left out. Failures of either pass reach the caller as
 * SceneJsonError with an empty path.
 */
#include "pack/gltf/GltfJson.h"

#include "pack/JsonField.h"

namespace vantolux::pack::gltf {

namespace {

using nlohmann::json;

// Cuts the library's bracketed exception tag, up to the first "] "; a message without one is kept
// whole.
std::string parserMessage(const std::string& what) {
    const size_t tag = what.find("] ");
    return "not valid JSON: " + (tag == std::string::npos ? what : what.substr(tag + 2));
}

// A first pass that builds nothing: counts the values a tree would hold and
// how deep they nest, leaving out everything under an "extras" key.
class ValueCounter : public nlohmann::json_sax<json> {
public:
    std::string problem;
    bool sawExtras = false;

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t) override { return scalar(); }
    bool number_unsigned(number_unsigned_t) override { return scalar(); }
    bool number_float(number_float_t, const string_t&) override { return scalar(); }
    bool string(string_t&) override { return scalar(); }
    bool binary(binary_t&) override { return scalar(); }
    bool start_object(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    // Keys are not counted as values. An "extras" key inside a skipped value needs no flag, since
    // skipped_ already covers it.
    bool key(string_t& name) override {
        nextIsExtras_ = skipped_ == 0 && name == "extras";
        sawExtras = sawExtras || nextIsExtras_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        problem = parserMessage(e.what());
        return false;
    }

private:
    uint64_t values_ = 0;
    uint32_t depth_ = 0;
    // For "extras": {"a": [1]} it goes 1, 2, 1, 0.
    uint32_t skipped_ = 0;  // how deep inside an "extras" value; 0 outside
    bool nextIsExtras_ = false;

    bool count() {
        if (++values_ <= kMaxJsonValues) return true;
        problem = "the JSON holds more than " + std::to_string(kMaxJsonValues) + " values, more than the import takes";
        return false;
    }
    // Clearing the flag here limits a scalar "extras" to that one value.
    bool scalar() {
        const bool dropped = skipped_ > 0 || nextIsExtras_;
        nextIsExtras_ = false;
        return dropped || count();
    }
    // Depth is checked before skipping, so "extras" must obey it too: the second parse still reads
    // through them. A counted container is one value itself, so {"a": [1, 2]} makes four.
    bool open() {
        if (++depth_ > kMaxJsonDepth) {
            problem = "the JSON nests deeper than " + std::to_string(kMaxJsonDepth) + " levels";
            return false;
        }
        if (skipped_ > 0 || nextIsExtras_) ++skipped_;
        nextIsExtras_ = false;
        return skipped_ > 0 || count();
    }
    bool close() {
        --depth_;
        if (skipped_ > 0) --skipped_;
        return true;
    }
};

} // namespace

json parseGltfJson(const std::string& text, bool& droppedExtras) {
    ValueCounter counter;
    if (!json::sax_parse(text, &counter) || !counter.problem.empty())
        throw SceneJsonError("", counter.problem.empty() ? std::string("not valid JSON") : counter.problem);
    // Left untouched when the first pass throws.
    droppedExtras = counter.sawExtras;
    try {
        // Values under a dropped key are let go one at a time, never kept.
        return json::parse(text, [](int, json::parse_event_t event, json& parsed) {
            return !(event == json::parse_event_t::key && parsed == "extras");
        });
    } catch (const json::exception& e) {
        throw SceneJsonError("", parserMessage(e.what()));
    }
}

} // namespace vantolux::pack::gltf

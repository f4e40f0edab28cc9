/*
 * Turns the caller's wanted list into indices into model.animations, each at most once. With
 * nothing wanted, animations are taken in file order, and one is left out when a scene node it
 * moves already has a driver among those chosen. With a list, the list's order counts and shared
 * nodes are not looked at. Entries that match nothing end the call through fail(), so no partial
 * choice is returned.
 */
#include "pack/gltf/AnimationChoice.h"

#include <algorithm>
#include <map>
#include <set>

#include "pack/JsonField.h"

namespace vantolux::pack::gltf {

namespace {

[[noreturn]] void fail(const std::string& path, const std::string& message) { throw SceneJsonError(path, message); }

// The nodes of the scene an animation's channels move.
std::set<size_t> nodesDrivenBy(const tinygltf::Model& model, const std::vector<bool>& inScene, size_t animation) {
    std::set<size_t> nodes;
    // Channels with another target path, or with a node outside the scene, add nothing here and so
    // cannot cause a clash.
    for (const tinygltf::AnimationChannel& c : model.animations[animation].channels)
        if (c.target_node >= 0 && size_t(c.target_node) < inScene.size() && inScene[size_t(c.target_node)] &&
            (c.target_path == "translation" || c.target_path == "rotation" || c.target_path == "scale"))
            nodes.insert(size_t(c.target_node));
    return nodes;
}

std::string animationName(const tinygltf::Model& model, size_t animation) {
    const std::string& name = model.animations[animation].name;
    return "animations[" + std::to_string(animation) + "]" + (name.empty() ? "" : " (" + name + ")");
}

} // namespace

std::vector<size_t> chooseAnimations(const tinygltf::Model& model, const std::vector<bool>& inScene,
                                     const std::vector<std::string>& wanted, std::vector<std::string>& warnings) {
    std::vector<size_t> chosen;
    if (model.animations.empty()) {
        if (!wanted.empty()) fail("animations", "the file has no animations");
        return chosen;
    }
    if (wanted.empty()) {
        std::map<size_t, size_t> driver;  // node → the chosen animation driving it
        for (size_t a = 0; a < model.animations.size(); ++a) {
            const std::set<size_t> nodes = nodesDrivenBy(model, inScene, a);
            const auto shared = std::find_if(nodes.begin(), nodes.end(), [&](size_t n) { return driver.count(n) > 0; });
            if (shared != nodes.end()) {
                warnings.push_back(animationName(model, a) + " drives a node that " +
                                   animationName(model, driver[*shared]) +
                                   " drives too, so only the first plays (--animation chooses)");
                // Leaving before the nodes are recorded keeps a skipped animation from blocking
                // later ones: if 0 moves {1, 2}, 1 moves {2, 3} and 2 moves {3}, then 0 and 2 are
                // chosen.
                continue;
            }
            for (size_t n : nodes) driver[n] = a;
            // An animation that moves no scene node shares none either, so it is chosen too.
            chosen.push_back(a);
        }
        return chosen;
    }
    // The first mention sets the place: with three animations, "2" followed by "all" gives 2, 0,
    // 1.
    const auto add = [&](size_t a) {
        if (std::find(chosen.begin(), chosen.end(), a) == chosen.end()) chosen.push_back(a);
    };
    for (const std::string& one : wanted) {
        if (one == "all") {
            for (size_t a = 0; a < model.animations.size(); ++a) add(a);
        } else if (!one.empty() && std::all_of(one.begin(), one.end(), ::isdigit) && one.size() < 9) {
            // At most eight digits reach stoul, so it cannot overflow; longer digit strings are
            // looked up as names.
            const size_t index = std::stoul(one);
            if (index >= model.animations.size())
                fail("animations", "there is no animation " + one + " (the file has " +
                                       std::to_string(model.animations.size()) + ")");
            add(index);
        } else {
            // Of several animations with the same name, the first is taken.
            size_t a = 0;
            while (a < model.animations.size() && model.animations[a].name != one) ++a;
            if (a == model.animations.size()) fail("animations", "no animation is named \"" + one + "\"");
            add(a);
        }
    }
    return chosen;
}

} // namespace vantolux::pack::gltf

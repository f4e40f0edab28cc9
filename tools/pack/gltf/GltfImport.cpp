/*
 * Turns a parsed glTF model into entries of the authored scene's tables, with all motion baked to
 * matrices at a fixed frame rate. The node walk comes first and fixes a parents-first order that
 * the later passes follow. Animation sampling then fills local and world matrices, from which
 * models, geometries, cameras and lights take their keys. Geometry must be built before cameras
 * and lights, because its bounds set missing far planes and the light exposure. Child lists are
 * filled last, since binding a skin can still add helper models.
 */
#include "pack/gltf/GltfImport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "pack/JsonField.h"
#include "pack/MeshBuild.h"
#include "pack/gltf/ColourSpace.h"
#include "pack/gltf/GltfMaterials.h"
#include "pack/gltf/GltfMeshes.h"
#include "pack/gltf/Accessors.h"
#include "pack/gltf/AnimationChoice.h"
#include "pack/gltf/Sampling.h"

namespace vantolux::pack::gltf {

namespace {

[[noreturn]] void fail(const std::string& path, const std::string& message) { throw SceneJsonError(path, message); }

// A quarter turn about +x: glTF's up (+y) becomes the runtime's up (+z).
const Matrix kYUpToZUp(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1);

// Local and world matrices sampled for all nodes together (256 MiB).
constexpr uint64_t kMaxSampledMatrices = uint64_t(4) << 20;

std::string nodePath(size_t node) { return "nodes[" + std::to_string(node) + "]"; }

// A node's transform kept in parts, so that a channel can replace one part and leave the others at
// rest. The defaults together give the identity.
struct Trs {
    Vec3 translation{0.0f};
    glm::vec4 rotation{0, 0, 0, 1};  // x, y, z, w
    Vec3 scale{1.0f};

    Matrix matrix() const {
        // The quaternion constructor takes w first, while the stored vector has w last. In the
        // product below, scale acts first, then rotation, then translation: with scale 2 and
        // translation (1, 0, 0), the point (1, 0, 0) lands at (3, 0, 0).
        const glm::quat q(rotation.w, rotation.x, rotation.y, rotation.z);
        return glm::translate(Matrix(1.0f), translation) * glm::mat4_cast(q) * glm::scale(Matrix(1.0f), scale);
    }
};

// One accepted animation channel with its keys already decoded. Only channels that passed every
// check in sampleAnimation become one, so the sampling loop can use them without checking again.
struct Channel {
    size_t node;
    enum { kTranslation, kRotation, kScale } target;
    ChannelKeys keys;
};

template <class T>
bool sameBytes(const T& a, const T& b) {
    // Compares bits, not numbers: 0.0 and -0.0 count as different, and a NaN equals an identical
    // NaN. A needless difference only costs an extra key or helper bone, while a match guarantees
    // that nothing is lost by merging.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Per-frame values as keys, consecutive equal values merged into one range.
template <class T>
std::vector<Key<T>> mergedKeys(const std::vector<T>& values) {
    // Values A, A, B give the keys {0, 1, A} and {2, 2, B}, so the ranges are contiguous and end
    // at the last index. An empty input gives no keys; callers that go on to use back() must pass
    // at least one value.
    std::vector<Key<T>> keys;
    for (size_t f = 0; f < values.size(); ++f) {
        if (!keys.empty() && sameBytes(keys.back().value, values[f])) keys.back().lastFrame = uint32_t(f);
        else keys.push_back(Key<T>{uint32_t(f), uint32_t(f), values[f]});
    }
    return keys;
}

// Holds the state of one import and is meant to run once. The model, options, output and warnings
// are kept by reference, so they have to outlive it.
class Importer {
public:
    Importer(const tinygltf::Model& m, const ImportOptions& o, AuthoredScene& out, std::vector<std::string>& warnings)
        : m_(m), o_(o), out_(out), warnings_(warnings), accessors_(m, o.maxDecodedBytes) {}

    ImportSummary run() {
        collectNodes();
        sampleAnimation();
        makeModels();
        makeGeometries();
        makeCamerasAndLights();
        fillChildren();
        summary_.frameCount = frames_;
        return summary_;
    }

private:
    void collectNodes() {
        std::vector<int> roots;
        // A scene asked for in the options wins; a negative option means the file's default scene,
        // and a file without a default (-1) gets scene 0.
        int scene = o_.scene >= 0 ? o_.scene : std::max(m_.defaultScene, 0);
        if (m_.scenes.empty()) {
            // Asking for scene 0 is still accepted here, as it means the same as asking for
            // nothing.
            if (o_.scene > 0) fail("scenes", "the file has no scenes, so no scene " + std::to_string(o_.scene));
            // No scene: every node that is nobody's child.
            std::vector<bool> child(m_.nodes.size(), false);
            // Child indices out of range are passed over at this point; the walk below reports
            // them with the path of the parent that names them.
            for (const tinygltf::Node& n : m_.nodes)
                for (int c : n.children)
                    if (c >= 0 && size_t(c) < child.size()) child[size_t(c)] = true;
            for (size_t i = 0; i < m_.nodes.size(); ++i)
                if (!child[i]) roots.push_back(int(i));
        } else {
            // The error names "scenes" when the caller chose the number, and "scene" when the
            // file's own default points nowhere.
            if (size_t(scene) >= m_.scenes.size())
                fail(o_.scene >= 0 ? "scenes" : "scene", "there is no scene " + std::to_string(scene));
            roots = m_.scenes[size_t(scene)].nodes;
        }
        parent_.assign(m_.nodes.size(), -1);
        inScene_.assign(m_.nodes.size(), false);
        modelOf_.assign(m_.nodes.size(), -1);
        std::vector<bool> reached(m_.nodes.size(), false);
        // An explicit stack keeps a very deep node chain from using up the call stack. Entries are
        // pushed in reverse so that they pop in file order: roots [4, 7] are pushed as 7, 4, and
        // node 4 with its whole subtree is visited before 7.
        std::vector<std::pair<int, int>> stack;  // node, parent
        for (size_t i = roots.size(); i-- > 0;) stack.push_back({roots[i], -1});
        while (!stack.empty()) {
            const auto [node, parent] = stack.back();
            stack.pop_back();
            const std::string where = parent < 0 ? "scenes[" + std::to_string(scene) + "].nodes"
                                                 : nodePath(size_t(parent)) + ".children";
            if (node < 0 || size_t(node) >= m_.nodes.size()) fail(where, "node " + std::to_string(node) + " does not exist");
            // Besides a node with two parents, this catches a root listed twice and a cycle, which
            // would otherwise keep the walk going for ever.
            if (reached[size_t(node)])
                fail(where, "node " + std::to_string(node) + " is reached twice (a node has at most one parent)");
            reached[size_t(node)] = true;
            inScene_[size_t(node)] = true;
            parent_[size_t(node)] = parent;
            // A child is pushed only after its parent has been popped, so a parent stands before
            // its children in this list. The world matrices depend on that.
            order_.push_back(size_t(node));
            const std::vector<int>& children = m_.nodes[size_t(node)].children;
            for (size_t i = children.size(); i-- > 0;) stack.push_back({children[i], node});
        }
    }

    // The node's translation, rotation and scale without animation. Parts that are absent or have
    // the wrong number of elements keep their identity defaults, and a matrix on the node is not
    // looked at here.
    Trs restPose(size_t node) const {
        const tinygltf::Node& n = m_.nodes[node];
        Trs trs;
        if (n.translation.size() == 3) trs.translation = Vec3(n.translation[0], n.translation[1], n.translation[2]);
        if (n.rotation.size() == 4) {
            trs.rotation = glm::vec4(n.rotation[0], n.rotation[1], n.rotation[2], n.rotation[3]);
            const float length = glm::length(trs.rotation);
            // Scales the quaternion to unit length, so (0, 0, 0, 2) becomes (0, 0, 0, 1). A zero
            // quaternion has no direction to keep and becomes no rotation instead of dividing by
            // zero.
            trs.rotation = length > 0.0f ? trs.rotation / length : glm::vec4(0, 0, 0, 1);
        }
        if (n.scale.size() == 3) trs.scale = Vec3(n.scale[0], n.scale[1], n.scale[2]);
        return trs;
    }

    Matrix restMatrix(size_t node) const {
        const tinygltf::Node& n = m_.nodes[node];
        Matrix local(1.0f);
        if (n.matrix.size() == 16) {
            // A full matrix takes precedence over the separate parts. Both glTF and glm store
            // columns first, so element i belongs to column i / 4, row i % 4; elements 12 to 14
            // are the translation.
            for (int i = 0; i < 16; ++i) local[i / 4][i % 4] = float(n.matrix[size_t(i)]);
        } else {
            local = restPose(node).matrix();
        }
        for (int i = 0; i < 16; ++i)
            if (!std::isfinite(local[i / 4][i % 4])) fail(nodePath(node), "the transform is not finite");
        return local;
    }

    // Works in four passes: collect the channels and the longest duration, bake local matrices,
    // turn the roots to Z-up, then multiply down the tree. The frame count must be known before
    // any node is sampled, so no baking can start while channels are still being read.
    void sampleAnimation() {
        std::vector<Channel> channels;
        float duration = 0.0f;
        size_t longest = 0;
        // Where chosen animations drive the same property of a node, the
        // first chosen one plays it.
        std::set<std::pair<size_t, int>> played;
        for (const size_t chosen : chooseAnimations(m_, inScene_, o_.animations, warnings_)) {
            const tinygltf::Animation& a = m_.animations[chosen];
            const std::string animationPath = "animations[" + std::to_string(chosen) + "]";
            bool morphWarned = false;
            // Targets are collected apart from `played` and merged in only after the animation's
            // last channel, so an animation never blocks its own channels. If two of them drive
            // the same target, both are kept and the later one wins, as it is applied last.
            std::set<std::pair<size_t, int>> ownTargets;
            for (size_t i = 0; i < a.channels.size(); ++i) {
                const tinygltf::AnimationChannel& c = a.channels[i];
                const std::string path = animationPath + ".channels[" + std::to_string(i) + "]";
                if (c.target_path == "weights") {
                    if (!morphWarned)
                        warnings_.push_back(animationPath + " (" + a.name + "): morph-target weights are not supported; the base mesh is used");
                    morphWarned = true;
                    continue;
                }
                if (c.target_node < 0) {
                    warnings_.push_back(path + ": the target names no node; the channel is dropped");
                    continue;
                }
                if (size_t(c.target_node) >= m_.nodes.size())
                    fail(path + ".target.node", "node " + std::to_string(c.target_node) + " does not exist");
                // Skipped before its keys are read, so animation of another scene neither costs
                // decoding nor lengthens this import.
                if (!inScene_[size_t(c.target_node)]) continue;  // a node of another scene
                // Dropping these channels also means that each node sampled below is described by
                // its parts, so starting from restPose loses no matrix.
                if (m_.nodes[size_t(c.target_node)].matrix.size() == 16) {
                    warnings_.push_back(path + ": node " + std::to_string(c.target_node) +
                                        " is given by a matrix, which glTF does not animate; the channel is ignored");
                    continue;
                }
                Channel channel{size_t(c.target_node), Channel::kTranslation, {}};
                if (c.target_path == "rotation") channel.target = Channel::kRotation;
                else if (c.target_path == "scale") channel.target = Channel::kScale;
                else if (c.target_path != "translation") fail(path + ".target.path", "unknown target \"" + c.target_path + "\"");
                const std::pair<size_t, int> target{channel.node, int(channel.target)};
                // A channel that loses to an earlier animation is left out before its duration is
                // looked at, so it can't stretch the frame count.
                if (played.count(target)) continue;
                ownTargets.insert(target);
                channel.keys = readChannelKeys(accessors_, a, c.sampler, channel.target == Channel::kRotation, path);
                // Taking the last key as the channel's end relies on there being at least one key,
                // with times in ascending order. `longest` is remembered only to name the right
                // animation if the frame limit is exceeded.
                if (channel.keys.times.back() > duration) {
                    duration = channel.keys.times.back();
                    longest = chosen;
                }
                channels.push_back(std::move(channel));
            }
            played.insert(ownTargets.begin(), ownTargets.end());
        }
        // Checked before the rate is used, because the frame times below divide by it.
        if (o_.fps == 0) fail("", "the frame rate must be at least 1");
        frames_ = frameCountFor(duration, o_.fps);
        if (frames_ > kMaxImportFrames)
            fail("animations[" + std::to_string(longest) + "]", "lasts " + std::to_string(duration) + " s, more than " +
                                                                    std::to_string(kMaxImportFrames) + " frames at " +
                                                                    std::to_string(o_.fps) + " fps");

        local_.assign(m_.nodes.size(), {});
        // The pointers refer into `channels`, which must not grow or be reordered from here on.
        std::map<size_t, std::vector<const Channel*>> byNode;
        for (const Channel& c : channels) byNode[c.node].push_back(&c);
        for (size_t node : order_) {
            const auto it = byNode.find(node);
            if (it == byNode.end()) {
                // A node without channels stores one matrix that stands for all frames. Later code
                // tells the two cases apart by the size of the vector.
                local_[node] = {restMatrix(node)};
                continue;
            }
            const Trs rest = restPose(node);
            local_[node].resize(frames_);
            for (uint32_t f = 0; f < frames_; ++f) {
                // Each time is computed from the frame number and not by adding up steps, so
                // rounding errors don't build up: frame 90 at 30 fps is 3 s.
                const float t = float(double(f) / o_.fps);
                // Each frame starts again from the rest pose, so a part that no channel drives
                // keeps its rest value.
                Trs trs = rest;
                for (const Channel* c : it->second) {
                    const glm::vec4 v = sampleChannel(c->keys, t);
                    if (c->target == Channel::kTranslation) trs.translation = Vec3(v);
                    else if (c->target == Channel::kScale) trs.scale = Vec3(v);
                    else trs.rotation = v;
                }
                local_[node][f] = trs.matrix();
            }
        }
        // glTF is Y-up and the runtime's world Z-up: the roots turn +y into
        // +z (and glTF's front, +z, into -y), and the import's own placement
        // goes before that.
        const Matrix rootTransform = o_.transform * kYUpToZUp;
        // Only roots are changed; their descendants get the turn through the world matrices. This
        // has to happen before those are computed, and it reaches cameras and lights as well,
        // since they read world matrices.
        for (size_t node : order_)
            if (parent_[node] < 0)
                for (Matrix& matrix : local_[node]) matrix = rootTransform * matrix;

        // World matrices, parents first: one per frame under an animated
        // node, else one. Bounded so a small file cannot ask for gigabytes.
        world_.assign(m_.nodes.size(), {});
        uint64_t matrices = 0;
        for (size_t node : order_) {
            const std::vector<Matrix>& local = local_[node];
            const std::vector<Matrix>* parent = parent_[node] < 0 ? nullptr : &world_[size_t(parent_[node])];
            // A still node under a moving parent needs a world matrix per frame too. With 120
            // frames such a node has 1 local and 120 world matrices and adds 121 to the total,
            // which is checked before the world matrices are allocated.
            const size_t count = std::max(local.size(), parent ? parent->size() : size_t(1));
            matrices += count + local.size();
            if (matrices > kMaxSampledMatrices)
                fail("animations", "too many frames for so many nodes (" + std::to_string(frames_) + " frames)");
            std::vector<Matrix>& w = world_[node];
            w.resize(count);
            for (size_t f = 0; f < count; ++f) {
                // The clamped index lets a single matrix serve every frame, for the node and its
                // parent alike.
                const Matrix& l = local[std::min(f, local.size() - 1)];
                w[f] = parent ? (*parent)[std::min(f, parent->size() - 1)] * l : l;
            }
        }
    }

    // True also for a node that has no channels but sits below an animated one. World matrices
    // number either 1 or frames_, so an import of one frame has no animated nodes.
    bool animated(size_t node) const { return world_[node].size() > 1; }

    // Accepts any frame for a still node, which gives its one matrix each time. The node must
    // belong to the imported scene; others have no matrices, and the size minus one would wrap
    // around.
    Matrix world(size_t node, uint32_t frame) const {
        const std::vector<Matrix>& w = world_[node];
        return w[std::min<size_t>(frame, w.size() - 1)];
    }

    // Last index of the inclusive key ranges; relies on frames_ being at least 1.
    uint32_t lastFrame() const { return frames_ - 1; }

    void makeModels() {
        // The output may already hold models, so indices start after them: with 5 present, the
        // first node becomes model 5. fillChildren starts from the same place.
        firstModel_ = out_.tables.models.size();
        for (size_t node : order_) {
            modelOf_[node] = int32_t(out_.tables.models.size());
            out_.tables.models.push_back(std::make_unique<Model>());
        }
        for (size_t node : order_) {
            Model& model = *out_.tables.models[size_t(modelOf_[node])];
            model.parent = parent_[node] < 0 ? -1 : modelOf_[size_t(parent_[node])];
            model.localTransform.setKeys(mergedKeys(local_[node]));
            // A single matrix yields a key for frame 0 only, so it is stretched to the last frame.
            // Nodes with a matrix per frame already have keys that reach it.
            if (local_[node].size() == 1) {
                auto keys = model.localTransform.keys();
                keys.back().lastFrame = lastFrame();
                model.localTransform.setKeys(keys);
            }
        }
    }

    // The bone models of a skin: its joints, each carrying its inverse bind
    // matrix. A joint already holding another skin's different matrix gets a
    // helper bone: a child with no transform of its own, so it moves exactly
    // like the joint but carries this skin's matrix.
    const SkinBinding& skinBinding(int skin, size_t meshNode) {
        // Each skin is bound once, however many meshes use it; binding it again could add needless
        // helper bones. The returned reference stays valid as more skins are added, because a
        // std::map does not move its elements.
        if (const auto it = skins_.find(skin); it != skins_.end()) return it->second;
        const std::string path = "skins[" + std::to_string(skin) + "]";
        if (skin < 0 || size_t(skin) >= m_.skins.size()) fail(nodePath(meshNode) + ".skin", "names no skin");
        const tinygltf::Skin& s = m_.skins[size_t(skin)];
        std::vector<float> inverseBinds;
        // Without this accessor the list stays empty and each joint gets the identity below.
        // Surplus matrices are ignored, but too few are an error, since the copy loop would read
        // past the end.
        if (s.inverseBindMatrices >= 0) {
            inverseBinds = accessors_.floats(s.inverseBindMatrices, path + ".inverseBindMatrices", {TINYGLTF_TYPE_MAT4}).values;
            if (inverseBinds.size() < s.joints.size() * 16)
                fail(path + ".inverseBindMatrices", "fewer matrices than the skin's " + std::to_string(s.joints.size()) + " joints");
        }
        SkinBinding binding;
        binding.unweightedModel = modelOf_[meshNode];
        for (size_t j = 0; j < s.joints.size(); ++j) {
            const int joint = s.joints[j];
            const std::string where = path + ".joints[" + std::to_string(j) + "]";
            // A joint must have a model of its own, so one that exists in the file but lies
            // outside the imported scene is refused too.
            if (joint < 0 || size_t(joint) >= m_.nodes.size() || modelOf_[size_t(joint)] < 0)
                fail(where, "node " + std::to_string(joint) + " is not in the imported scene");
            Matrix inverseBind(1.0f);
            if (!inverseBinds.empty())
                for (int i = 0; i < 16; ++i) inverseBind[i / 4][i % 4] = inverseBinds[j * 16 + size_t(i)];
            for (int i = 0; i < 16; ++i)
                if (!std::isfinite(inverseBind[i / 4][i % 4])) fail(path + ".inverseBindMatrices", "a matrix is not finite");
            int32_t bone = modelOf_[size_t(joint)];
            const auto given = inverseBindOf_.find(bone);
            // Say two skins share a joint with different matrices: the first keeps the joint's own
            // model, the second gets a helper. If the matrices are identical, both use the joint's
            // model. inverseBindOf_ keeps the joint's first matrix and is not updated for helpers.
            if (given != inverseBindOf_.end() && !sameBytes(given->second, inverseBind)) {
                auto helper = std::make_unique<Model>();
                helper->parent = bone;
                helper->localTransform.setKeys({{0, lastFrame(), Matrix(1.0f)}});
                helper->inverseBindMatrix = inverseBind;
                out_.tables.models.push_back(std::move(helper));
                bone = int32_t(out_.tables.models.size() - 1);
                // Helpers have no glTF node and so no world matrices; this entry lets
                // skinnedBounds use those of the joint.
                nodeOfBone_[bone] = size_t(joint);
            } else {
                out_.tables.models[size_t(bone)]->inverseBindMatrix = inverseBind;
                inverseBindOf_[bone] = inverseBind;
            }
            nodeOfBone_.emplace(bone, size_t(joint));
            // Added once per joint in the skin's order, so entry j is the bone for joint j,
            // whether that is the joint's model or a helper.
            binding.jointModels.push_back(bone);
        }
        return skins_[skin] = std::move(binding);
    }

    // Every mesh's attributes and indices counted against the decoded-data
    // bound before any mesh is built.
    void reserveMeshData() {
        // A set, so that a mesh drawn by several nodes is counted once. A mesh index out of range
        // is left for makeGeometries to report.
        std::set<int> meshes;
        for (size_t node : order_)
            if (m_.nodes[node].mesh >= 0 && size_t(m_.nodes[node].mesh) < m_.meshes.size()) meshes.insert(m_.nodes[node].mesh);
        for (int mesh : meshes)
            for (size_t p = 0; p < m_.meshes[size_t(mesh)].primitives.size(); ++p) {
                const tinygltf::Primitive& primitive = m_.meshes[size_t(mesh)].primitives[p];
                // Modes below triangles are points and lines. A negative mode is not skipped and
                // its data is counted.
                if (primitive.mode >= 0 && primitive.mode < TINYGLTF_MODE_TRIANGLES) continue;  // skipped
                const std::string path = "meshes[" + std::to_string(mesh) + "].primitives[" + std::to_string(p) + "]";
                if (primitive.indices >= 0) accessors_.reserve(primitive.indices, path + ".indices");
                for (const auto& [name, accessor] : primitive.attributes)
                    accessors_.reserve(accessor, path + ".attributes." + name);
            }
    }

    void makeGeometries() {
        reserveMeshData();
        MaterialTable materials(m_, out_, lastFrame(), warnings_, accessors_);
        // Nodes share a geometry when both mesh and skin match. Mesh 2 used twice without a skin
        // and once with skin 0 gives two geometries, as the skinned one carries bone weights.
        std::map<std::pair<int, int>, std::pair<int32_t, BuiltGeometry>> geometries;  // (mesh, skin)
        std::map<int, std::vector<MaterialFacts>> materialsOfMesh;  // per primitive
        BoxUnion bounds;
        for (size_t node : order_) {
            const tinygltf::Node& n = m_.nodes[node];
            if (n.mesh < 0) continue;
            if (size_t(n.mesh) >= m_.meshes.size()) fail(nodePath(node) + ".mesh", "names no mesh");
            // The materials first: they decide how the vertices are filled in.
            const tinygltf::Mesh& mesh = m_.meshes[size_t(n.mesh)];
            auto known = materialsOfMesh.find(n.mesh);
            if (known == materialsOfMesh.end()) {
                std::vector<MaterialFacts> facts;
                for (size_t p = 0; p < mesh.primitives.size(); ++p) {
                    const std::string path = "meshes[" + std::to_string(n.mesh) + "].primitives[" + std::to_string(p) + "]";
                    facts.push_back(materials.materialFor(mesh.primitives[p].material,
                                                          summariseColour0(accessors_, mesh.primitives[p], path), path + ".material"));
                }
                known = materialsOfMesh.emplace(n.mesh, std::move(facts)).first;
            }
            const std::vector<MaterialFacts>& facts = known->second;
            std::vector<PrimitiveLook> looks;
            for (const MaterialFacts& f : facts) looks.push_back(f.look);
            const int skin = n.skin;
            const auto key = std::make_pair(n.mesh, skin);
            auto it = geometries.find(key);
            if (it == geometries.end()) {
                const SkinBinding* binding = skin >= 0 ? &skinBinding(skin, node) : nullptr;
                BuiltGeometry built = buildGeometry(accessors_, n.mesh, binding, looks, lastFrame(), warnings_);
                // The geometry itself moves into the output table; the cache keeps just its index
                // and these two flags, which later nodes with the same mesh and skin need for
                // their models.
                const BuiltGeometry geometryFacts{nullptr, built.vertexColours, built.closed};
                out_.tables.geometries.push_back(std::move(built.geometry));
                it = geometries.emplace(key, std::make_pair(int32_t(out_.tables.geometries.size() - 1),
                                                            BuiltGeometry{nullptr, geometryFacts.vertexColours, geometryFacts.closed}))
                         .first;
            }
            const int32_t geometryIndex = it->second.first;
            // Only points and lines: nothing to draw, the node stays a plain transform.
            if (out_.tables.geometries[size_t(geometryIndex)]->meshFrames[0].mesh->subMeshes.empty()) continue;
            Model& model = *out_.tables.models[size_t(modelOf_[node])];
            model.geometry = geometryIndex;
            model.vertexColours = it->second.second.vertexColours;
            model.castsShadows = it->second.second.closed;
            model.receivesShadows = true;
            for (const MaterialFacts& f : facts) {
                model.materials.push_back(f.index);
                // The flag belongs to the whole model, so one double-sided primitive makes all of
                // it two-sided.
                model.twoSided = model.twoSided || f.doubleSided;
            }
            if (model.materials.empty()) model.materials.push_back(materials.materialFor(-1, {}, "").index);
            bounds.add(skin >= 0 ? skinnedBounds(node, geometryIndex) : nodeBounds(node, geometryIndex));
        }
        summary_.bounds = bounds.result();
    }

    // The corners of a box through a matrix, over every frame of a node's world matrices.
    static void addCorners(const Box& box, const Matrix& m, BoxUnion& out) {
        // The three bits of the number pick minimum or maximum per axis: corner 5 (binary 101) is
        // maximum x, minimum y, maximum z. Eight corners are enough, because an affine matrix
        // keeps every point of the box within the hull of the moved corners.
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3 p((corner & 1) ? box.maximum.x : box.minimum.x, (corner & 2) ? box.maximum.y : box.minimum.y,
                         (corner & 4) ? box.maximum.z : box.minimum.z);
            const Vec3 q = transformPoint(m, p);
            out.add(Box{q, q});
        }
    }

    Box nodeBounds(size_t node, int32_t geometry) const {
        BoxUnion box;
        for (const Matrix& w : world_[node]) addCorners(out_.tables.geometries[size_t(geometry)]->boundingBox, w, box);
        return box.result();
    }

    // glTF draws a skinned mesh where its joints put it: each vertex is a
    // weighted mean of its bones' joint world × inverse bind × position, so it
    // lies inside the union of each bone's box of those bind-space positions
    // carried by the joint's world matrix, at every frame. The geometry's
    // box (which the themes measure) becomes that union as seen from the mesh
    // node at frame 0.
    Box skinnedBounds(size_t meshNode, int32_t geometryIndex) {
        Geometry& g = *out_.tables.geometries[size_t(geometryIndex)];
        std::map<int32_t, BoxUnion> boneBoxes;
        for (const SubMesh& s : g.meshFrames[0].mesh->subMeshes)
            for (size_t v = 0; v < s.vertices.size() && v < s.weights.size(); ++v)
                for (int k = 0; k < 4; ++k) {
                    const int32_t bone = s.weights[v].bones[k];
                    // Negative bones are unused slots. Bones with zero weight don't move the
                    // vertex and would only make the box larger than needed.
                    if (bone < 0 || s.weights[v].weights[k] <= 0.0f) continue;
                    const Vec3 p = transformPoint(out_.tables.models[size_t(bone)]->inverseBindMatrix, s.vertices[v].position);
                    boneBoxes[bone].add(Box{p, p});
                }
        BoxUnion moved;
        for (auto& [bone, box] : boneBoxes) {
            const auto node = nodeOfBone_.find(bone);
            // A helper leads to its joint's node here. A bone that no skin joint registered is
            // taken to move with the mesh node.
            const size_t jointNode = node != nodeOfBone_.end() ? node->second : meshNode;
            const Box b = box.result();
            for (const Matrix& w : world_[jointNode]) addCorners(b, w, moved);
        }
        const Box result = moved.result();
        // With no weighted vertex there is nothing to measure, and the geometry keeps the box it
        // was built with. Otherwise the inverse of the mesh node's matrix brings the world-space
        // union back into the node's own space.
        if (!boneBoxes.empty()) {
            BoxUnion local;
            addCorners(result, glm::inverse(world(meshNode, 0)), local);
            g.boundingBox = local.result();
            g.boundingRadius = radiusOf(g.boundingBox);
        }
        return result;
    }

    // Builds keys for a value derived from a node's world matrix. A still node is evaluated once
    // and its key stretched: over 100 frames it becomes one key for 0 to 99. An animated node is
    // evaluated per frame, and equal neighbours merge.
    template <class State, class Make>
    std::vector<Key<State>> perFrame(size_t node, Make make) const {
        std::vector<State> states(animated(node) ? frames_ : 1);
        for (uint32_t f = 0; f < states.size(); ++f) states[f] = make(world(node, f));
        auto keys = mergedKeys(states);
        keys.back().lastFrame = std::max(keys.back().lastFrame, lastFrame());
        return keys;
    }

    float farFromBounds(const Vec3& eye) const {
        const Box& b = summary_.bounds;
        const Vec3 centre = (b.minimum + b.maximum) * 0.5f;
        // Twice the distance to the far side of the bounding sphere, and at least 1. An eye 10
        // units from the centre of a scene with radius 5 gets (10 + 5) * 2 = 30.
        return std::max(1.0f, (glm::length(eye - centre) + radiusOf(b)) * 2.0f);
    }

    void makeCamera(size_t node) {
        const tinygltf::Node& n = m_.nodes[node];
        if (size_t(n.camera) >= m_.cameras.size()) fail(nodePath(node) + ".camera", "names no camera");
        const tinygltf::Camera& c = m_.cameras[size_t(n.camera)];
        const std::string path = "cameras[" + std::to_string(n.camera) + "]";
        const bool perspective = c.type != "orthographic";
        const double nearDistance = perspective ? c.perspective.znear : c.orthographic.znear;
        const double farDistance = perspective ? c.perspective.zfar : c.orthographic.zfar;
        // Written as a negated condition so that NaN, which fails every comparison, is refused as
        // well. The checks below do the same.
        if (perspective && !(c.perspective.yfov > 0.0 && c.perspective.yfov < glm::pi<double>()))
            fail(path + ".perspective.yfov", "expected an angle between 0 and pi");
        if (!perspective && !(c.orthographic.ymag != 0.0 && std::isfinite(c.orthographic.ymag)))
            fail(path + ".orthographic.ymag", "expected a number other than 0");
        if (!(nearDistance >= 0.0 && std::isfinite(nearDistance))) fail(path, "znear must be a finite number ≥ 0");
        auto camera = std::make_unique<Camera>();
        camera->name = !c.name.empty() ? c.name : n.name;
        camera->keys.setKeys(perFrame<CameraState>(node, [&](const Matrix& w) {
            CameraState s{};
            // The columns of a world matrix are the node's x, y and z axes followed by its
            // position, all in the Z-up world.
            s.position = Vec3(w[3]);
            s.direction = -Vec3(w[2]);  // glTF cameras look down -Z
            s.up = Vec3(w[1]);
            s.perspective = perspective ? 1 : 0;
            // An orthographic view shows the height a 90° view shows at ymag.
            s.fieldOfView = perspective ? float(glm::degrees(c.perspective.yfov)) : 90.0f;
            s.orthoDistance = perspective ? 10.0f : float(std::abs(c.orthographic.ymag));
            // A perspective view can't have its near plane at 0, so it is raised to 0.0001. An
            // orthographic one may, and its bound is low enough to have no effect.
            s.nearDistance = float(std::max(nearDistance, perspective ? 1e-4 : -1e30));
            // A far plane that is absent or not beyond the near one is replaced by a distance that
            // covers the scene, worked out anew for each frame's position.
            s.farDistance = farDistance > nearDistance ? float(farDistance) : farFromBounds(s.position);
            return s;
        }));
        out_.tables.cameras.push_back(std::move(camera));
        ++summary_.cameras;
    }

    const tinygltf::Light& lightOf(size_t node, int index) const {
        if (index < 0 || size_t(index) >= m_.lights.size())
            fail(nodePath(node) + ".extensions.KHR_lights_punctual.light", "names no light");
        return m_.lights[size_t(index)];
    }

    static float intensityOf(const tinygltf::Light& l) {
        // A negative or non-finite intensity counts as dark, so it can't spoil the exposure shared
        // by all lights.
        return std::isfinite(l.intensity) ? std::max(float(l.intensity), 0.0f) : 0.0f;
    }

    // What a light gives at the centre of the drawn models at frame 0: lux
    // for a directional light, candela / distance² for the others (ignoring
    // a spot's cone). Near lights are taken at 1 % of the scene's radius.
    float illuminanceAtCentre(size_t node, const tinygltf::Light& l) const {
        if (l.type == "directional") return intensityOf(l);
        const Box& b = summary_.bounds;
        const bool empty = b.minimum.x > b.maximum.x;
        const Vec3 centre = empty ? Vec3(0.0f) : (b.minimum + b.maximum) * 0.5f;
        // The lower limit keeps a light at the very centre from dividing by zero and from
        // outshining the rest without bound. With a radius of 10 it is 0.1; an intensity of 100 at
        // distance 5 gives 100 / 25 = 4.
        const float nearest = empty ? 1e-3f : std::max(radiusOf(b) * 0.01f, 1e-6f);
        const float d = std::max(glm::length(Vec3(world(node, 0)[3]) - centre), nearest);
        return intensityOf(l) / (d * d);
    }

    // `exposure` turns a light's photometric intensity into the runtime's
    // scale, where 1 is full brightness.
    void makeLight(size_t node, int index, float exposure) {
        const tinygltf::Light& l = lightOf(node, index);
        const std::string lightPath = "extensions.KHR_lights_punctual.lights[" + std::to_string(index) + "]";
        auto light = std::make_unique<Light>();
        Vec3 linear(1.0f);
        // Components missing from the file stay at 1, so a light without a colour is white.
        for (size_t i = 0; i < 3 && i < l.color.size(); ++i) linear[int(i)] = std::clamp(float(l.color[i]), 0.0f, 1.0f);
        const Vec3 colour = linearToSrgb(linear);
        const float intensity = intensityOf(l) * exposure;
        const uint32_t last = lastFrame();
        if (l.type == "directional") {
            light->type = Light::kDirectional;
            // A directional light has no fall-off to carry its strength, so the strength goes into
            // the colour. Point and spot lights keep the full colour and put it into the
            // attenuation.
            const Colour c(colour * std::min(intensity, 1.0f), 1.0f);
            light->diffuse.setKeys({{0, last, c}});
            light->specular.setKeys({{0, last, c}});
            light->constantAttenuation.setKeys({{0, last, 1.0f}});
            light->linearAttenuation.setKeys({{0, last, 0.0f}});
            light->quadraticAttenuation.setKeys({{0, last, 0.0f}});
        } else if (l.type == "point" || l.type == "spot") {
            light->type = l.type == "point" ? Light::kPoint : Light::kSpot;
            // Inverse square: exposed intensity / d², capped at 100 times
            // full up close so the attenuation never divides by zero; with
            // a range, at most 1 % is left at the range.
            constexpr float kNear = 0.01f;
            // The light is divided by 0.01 + quadratic * d². An exposed intensity of 4 gives 0.25,
            // so at distance 2 the factor is 1 / 1.01, close to the 4 / 2² = 1 wanted. A dark
            // light gets black colours and a large finite value.
            float quadratic = intensity > 0.0f ? 1.0f / intensity : 1e6f;
            if (l.range > 0.0 && std::isfinite(l.range))
                quadratic = std::max(quadratic, float((100.0 - kNear) / (l.range * l.range)));
            const Colour c(colour, 1.0f);
            light->diffuse.setKeys({{0, last, intensity > 0.0f ? c : Colour(0, 0, 0, 1)}});
            light->specular.setKeys({{0, last, intensity > 0.0f ? c : Colour(0, 0, 0, 1)}});
            light->constantAttenuation.setKeys({{0, last, kNear}});
            light->linearAttenuation.setKeys({{0, last, 0.0f}});
            light->quadraticAttenuation.setKeys({{0, last, quadratic}});
            if (light->type == Light::kSpot) {
                // The outer angle is kept above zero because the exponent divides by it, and the
                // inner one is limited to the outer so that the exponent can't go negative. An
                // inner angle of 0 gives 32, half the outer gives 16.
                const double outer = std::clamp(l.spot.outerConeAngle, 1e-3, glm::half_pi<double>());
                const double inner = std::clamp(l.spot.innerConeAngle, 0.0, outer);
                light->spotCutoff.setKeys({{0, last, float(glm::degrees(outer))}});
                // A hard edge (inner = outer) has no fall-off towards it.
                light->spotExponent.setKeys({{0, last, float(32.0 * (1.0 - inner / outer))}});
                light->spotDirection.setKeys(perFrame<Vec3>(node, [](const Matrix& w) { return normalise(-Vec3(w[2])); }));
            }
        } else {
            fail(lightPath + ".type", "unknown light type \"" + l.type + "\"");
        }
        const bool directional = light->type == Light::kDirectional;
        light->position.setKeys(perFrame<Vec4>(node, [&](const Matrix& w) {
            // A directional light's position is the direction towards it.
            return directional ? Vec4(normalise(Vec3(w[2])), 0.0f) : Vec4(Vec3(w[3]), 1.0f);
        }));
        out_.tables.lights.push_back(std::move(light));
        ++summary_.lights;
    }

    void makeCamerasAndLights() {
        // Lights are gathered first and made later, since the exposure depends on the strongest of
        // them all. Cameras don't need it and are made during the walk.
        std::vector<std::pair<size_t, int>> lights;  // node, light
        for (size_t node : order_) {
            const tinygltf::Node& n = m_.nodes[node];
            if (n.camera >= 0) makeCamera(node);
            const auto ext = n.extensions.find("KHR_lights_punctual");
            if (ext != n.extensions.end() && ext->second.Has("light")) {
                const tinygltf::Value& v = ext->second.Get("light");
                // A value that is not an integer becomes -1, which lightOf refuses with the node's
                // path.
                lights.push_back({node, v.IsInt() ? v.Get<int>() : -1});
            }
        }
        // One exposure for the file: the strongest light at the scene's
        // centre is full, the others keep their ratios to it.
        float strongest = 0.0f;
        for (const auto& [node, index] : lights)
            strongest = std::max(strongest, illuminanceAtCentre(node, lightOf(node, index)));
        // Strengths of 4 and 1 at the centre give an exposure of 0.25, and so 1 and 0.25 after it.
        // With no lights, or only dark ones, intensities stay as they are.
        const float exposure = strongest > 0.0f && std::isfinite(strongest) ? 1.0f / strongest : 1.0f;
        for (const auto& [node, index] : lights) makeLight(node, index, exposure);
    }

    void fillChildren() {
        // Covers the helper bones as well as the nodes, and leaves models that were there before
        // the import alone. It appends, so running it twice would list each child twice.
        for (size_t i = firstModel_; i < out_.tables.models.size(); ++i) {
            const int32_t parent = out_.tables.models[i]->parent;
            if (parent >= 0) out_.tables.models[size_t(parent)]->children.push_back(uint32_t(i));
        }
    }

    const tinygltf::Model& m_;
    const ImportOptions& o_;
    AuthoredScene& out_;
    std::vector<std::string>& warnings_;
    AccessorReader accessors_;
    std::vector<size_t> order_;     // nodes of the scene, parents first
    std::vector<int> parent_;       // glTF parent node per node, -1 for roots
    std::vector<bool> inScene_;     // per node: reached from the imported scene's roots
    std::vector<int32_t> modelOf_;  // model index per node, -1 outside the scene
    std::vector<std::vector<Matrix>> local_;  // per node: one matrix, or one per frame
    std::vector<std::vector<Matrix>> world_;  // likewise
    std::map<int, SkinBinding> skins_;
    // Bone model → the inverse bind matrix it was first given, against which later skins are
    // compared.
    std::map<int32_t, Matrix> inverseBindOf_;
    std::map<int32_t, size_t> nodeOfBone_;  // bone model → the joint node it moves with
    size_t firstModel_ = 0;
    uint32_t frames_ = 1;
    ImportSummary summary_;
};

} // namespace

// Models, geometries, cameras and lights are appended to `out`, after whatever it already holds. A
// failed check throws midway, with the entries added so far still in place.
ImportSummary importGltf(const tinygltf::Model& model, const ImportOptions& options, AuthoredScene& out,
                         std::vector<std::string>& warnings) {
    return Importer(model, options, out, warnings).run();
}

} // namespace vantolux::pack::gltf

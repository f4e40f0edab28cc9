/*
 * Stores and restores a model's record and works out its matrices for a frame. Fields are told
 * apart by position alone, so load and write must keep the same order and widths. For animation,
 * update climbs the parent chain through the scene's model table, so callers may update models in
 * any order.
 */
#include "render/Model.h"

#include "scene/SceneTables.h"

namespace vantolux {

namespace {

// The count is stored ahead of the elements; being an argument, it is read before readArray starts
// on them.
void readIndexList(InputStream& stream, std::vector<uint32_t>& list) { readArray(stream, list, readU32(stream)); }

void writeIndexList(OutputStream& stream, const std::vector<uint32_t>& list) {
    writeU32(stream, static_cast<uint32_t>(list.size()));
    writeArray(stream, list);
}

} // namespace

void Model::load(InputStream& stream) {
    readIndexList(stream, materials);
    readIndexList(stream, children);
    readIndexList(stream, reserved);
    inverseBindMatrix = readPod<Matrix>(stream);
    bindShapeMatrix = readPod<Matrix>(stream);
    pivotMatrix = readPod<Matrix>(stream);
    localTransform.read(stream);
    geometry = readI32(stream);
    vertexColours = readFlag(stream);
    receivesShadows = readFlag(stream);
    castsShadows = readFlag(stream);
    depthWrite = readFlag(stream);
    depthTest = readFlag(stream);
    twoSided = readFlag(stream);
    late = readFlag(stream);
    lighting = readFlag(stream);
    parent = readI32(stream);
    reservedWord = readU32(stream);
}

void Model::write(OutputStream& stream) const {
    writeIndexList(stream, materials);
    writeIndexList(stream, children);
    writeIndexList(stream, reserved);
    writePod(stream, inverseBindMatrix);
    writePod(stream, bindShapeMatrix);
    writePod(stream, pivotMatrix);
    localTransform.write(stream);
    writeI32(stream, geometry);
    writeFlag(stream, vertexColours);
    writeFlag(stream, receivesShadows);
    writeFlag(stream, castsShadows);
    writeFlag(stream, depthWrite);
    writeFlag(stream, depthTest);
    writeFlag(stream, twoSided);
    writeFlag(stream, late);
    writeFlag(stream, lighting);
    writeI32(stream, parent);
    writeU32(stream, reservedWord);
}

// Works once per frame number: a second call with the same number returns at once, even if the
// track or parent has changed since.
void Model::update(uint32_t frame) {
    // Recorded first, so a parent chain that loops back ends here.
    if (frame == lastUpdatedFrame) return;
    lastUpdatedFrame = frame;

    const Matrix& local = localTransform.lookup(frame);
    auto& models = scene().models;
    // A negative index, one past the table or an empty slot makes this model a root.
    if (parent < 0 || static_cast<size_t>(parent) >= models.size() || !models[parent]) {
        globalMatrix = local;
    } else {
        Model& parentModel = *models[parent];
        // The parent must reach this frame before its matrix is used. In a loop A, B, A the inner
        // call returns at once, and B uses the matrix A had before.
        parentModel.update(frame);
        globalMatrix = parentModel.globalMatrix * local;
    }
    // The pivot stays out of globalMatrix, which children multiply by, so it moves this model
    // only.
    worldMatrix = globalMatrix * pivotMatrix;
}

} // namespace vantolux

/*
 * Turns JSON fields into vectors, colours, boxes, matrices and camera states, and blends matrices
 * and cameras for tweens. The array readers share one helper that checks the length and fills a
 * local array. A matrix is first read into the form it was written in and becomes a plain matrix
 * only at the end, because a blend needs the separate parts of a transform. Input of the wrong
 * shape is reported through the field it came from.
 */
#include "pack/Values.h"

#include <glm/gtc/matrix_transform.hpp>

namespace vantolux::pack {

namespace {

// Reads `minimum` to N numbers into the first elements of `out`.
template <size_t N>
size_t readNumbers(const Field& field, float (&out)[N], size_t minimum, const char* expectation) {
    if (!field.isArray() || field.size() < minimum || field.size() > N) field.fail(expectation);
    // Elements the JSON leaves out keep what the caller put there, which is how alpha and w get
    // their defaults. Where the minimum equals N, the array may start uninitialised.
    for (size_t i = 0; i < field.size(); ++i) out[i] = field[i].as<float>();
    return field.size();
}

} // namespace

Vec3 readVec3(const Field& field) {
    float v[3];
    readNumbers(field, v, 3, "expected an array of 3 numbers");
    return Vec3(v[0], v[1], v[2]);
}

Colour readColour(const Field& field) {
    float v[4] = {0, 0, 0, 1};
    readNumbers(field, v, 3, "expected a colour: an array of 3 or 4 numbers");
    return Colour(v[0], v[1], v[2], v[3]);
}

Vec4 readVec4(const Field& field, float defaultW) {
    float v[4] = {0, 0, 0, defaultW};
    readNumbers(field, v, 3, "expected an array of 3 or 4 numbers");
    return Vec4(v[0], v[1], v[2], v[3]);
}

Box readBox(const Field& field) {
    float v[6];
    readNumbers(field, v, 6, "expected a box: an array of 6 numbers (minimum x, y, z, maximum x, y, z)");
    return Box{Vec3(v[0], v[1], v[2]), Vec3(v[3], v[4], v[5])};
}

// Each glm call multiplies on the right, so a point is scaled first, then turned, then moved.
Matrix TransformParts::matrix() const {
    Matrix m = glm::translate(Matrix(1.0f), translate);
    const Vec3 unit = normalise(axis);
    // An axis without length can still arrive from blendMatrix: (0, 1, 0) and (0, -1, 0) mixed at
    // t = 0.5 give zero. The rotation is then left out.
    if (degrees != 0.0f && unit != Vec3(0.0f)) m = glm::rotate(m, glm::radians(degrees), unit);
    return glm::scale(m, scale);
}

MatrixForm readMatrixForm(const Field& field) {
    if (field.isArray()) {
        field.expectSize(16, "expected a matrix: 16 numbers in OpenGL element order, or a transform object");
        Matrix m;
        // glm keeps the four columns one after another, so numbers 12 to 14 of the array land in
        // the last column, the translation.
        float* elements = &m[0][0];
        for (size_t i = 0; i < 16; ++i) elements[i] = field[i].as<float>();
        return m;
    }
    if (!field.isObject()) field.fail("expected a matrix: 16 numbers in OpenGL element order, or a transform object");
    field.expectObject({"translate", "rotate", "scale"});
    TransformParts parts;
    if (auto t = field.member("translate")) parts.translate = readVec3(*t);
    if (auto r = field.member("rotate")) {
        r->expectObject({"axis", "degrees"});
        if (auto axis = r->member("axis")) parts.axis = readVec3(*axis);
        parts.degrees = r->required("degrees").as<float>();
        // The default axis passes this test, so "degrees" alone turns about +Y. A zero axis is
        // refused even when the angle is 0.
        if (normalise(parts.axis) == Vec3(0.0f)) r->fail("the rotation axis has no length");
    }
    // A single number scales evenly: 2 becomes (2, 2, 2).
    if (auto s = field.member("scale")) parts.scale = s->isNumber() ? Vec3(s->as<float>()) : readVec3(*s);
    return parts;
}

Matrix matrixOf(const MatrixForm& form) {
    if (const auto* m = std::get_if<Matrix>(&form)) return *m;
    return std::get<TransformParts>(form).matrix();
}

Matrix readMatrix(const Field& field) { return matrixOf(readMatrixForm(field)); }

Matrix blendMatrix(const MatrixForm& a, const MatrixForm& b, float t, const Field& where) {
    if (a.index() != b.index())
        where.fail("\"from\" and \"to\" must both be transform objects or both be 16 numbers");
    if (const auto* ma = std::get_if<Matrix>(&a)) {
        const Matrix& mb = std::get<Matrix>(b);
        Matrix m;
        for (int c = 0; c < 4; ++c) m[c] = glm::mix((*ma)[c], mb[c], t);
        return m;
    }
    const auto& pa = std::get<TransformParts>(a);
    const auto& pb = std::get<TransformParts>(b);
    TransformParts p;
    p.translate = glm::mix(pa.translate, pb.translate, t);
    // The mixed axis need not have unit length, since matrix() normalises it.
    p.axis = glm::mix(pa.axis, pb.axis, t);
    // Angles mix as plain numbers, not by the shortest way: 0 to 360 makes a full turn, and 350 to
    // 10 passes through 180 halfway.
    p.degrees = glm::mix(pa.degrees, pb.degrees, t);
    p.scale = glm::mix(pa.scale, pb.scale, t);
    return p.matrix();
}

CameraState readCameraState(const Field& field) {
    field.expectObject({"direction", "target", "position", "up", "fieldOfView", "perspective", "padding",
                        "nearDistance", "farDistance", "orthoDistance"});
    CameraState s{};
    // The position must be known before the target is read, since a target is turned into a
    // direction from it: position (0, 0, 5) with target (0, 0, 0) gives (0, 0, -5), whose length
    // is kept.
    s.position = field.has("position") ? readVec3(field.required("position")) : Vec3(0.0f);
    if (field.has("direction") && field.has("target")) field.fail("give either \"direction\" or \"target\", not both");
    if (auto target = field.member("target"))
        s.direction = readVec3(*target) - s.position;
    else
        s.direction = field.has("direction") ? readVec3(field.required("direction")) : Vec3(0, 0, -1);
    s.up = field.has("up") ? readVec3(field.required("up")) : Vec3(0, 1, 0);
    s.fieldOfView = field.get<float>("fieldOfView", 45.0f);
    s.perspective = field.get<bool>("perspective", true) ? 1 : 0;
    if (auto padding = field.member("padding")) {
        padding->expectSize(3, "expected an array of 3 bytes");
        for (size_t i = 0; i < 3; ++i) s.padding[i] = (*padding)[i].as<uint8_t>();
    }
    s.nearDistance = field.get<float>("nearDistance", 0.1f);
    s.farDistance = field.get<float>("farDistance", 1000.0f);
    s.orthoDistance = field.get<float>("orthoDistance", 10.0f);
    return s;
}

CameraState blendCameraState(const CameraState& a, const CameraState& b, float t) {
    CameraState s = a;  // the flags and padding of the first state
    s.direction = glm::mix(a.direction, b.direction, t);
    s.position = glm::mix(a.position, b.position, t);
    s.up = glm::mix(a.up, b.up, t);
    s.fieldOfView = glm::mix(a.fieldOfView, b.fieldOfView, t);
    s.nearDistance = glm::mix(a.nearDistance, b.nearDistance, t);
    s.farDistance = glm::mix(a.farDistance, b.farDistance, t);
    s.orthoDistance = glm::mix(a.orthoDistance, b.orthoDistance, t);
    return s;
}

} // namespace vantolux::pack

#pragma once
#include <variant>

#include "pack/JsonField.h"
#include "render/Camera.h"
#include "scene/Types.h"

namespace vantolux::pack {

Vec3 readVec3(const Field& field);
// [r, g, b] or [r, g, b, a]; alpha defaults to 1.
Colour readColour(const Field& field);
// [x, y, z] or [x, y, z, w]; `defaultW` fills the missing w.
Vec4 readVec4(const Field& field, float defaultW);
// [min x, min y, min z, max x, max y, max z]
Box readBox(const Field& field);

// A transform written as parts, composed as translate × rotate × scale.
struct TransformParts {
    Vec3 translate{0.0f};
    Vec3 axis{0.0f, 1.0f, 0.0f};
    float degrees = 0.0f;
    Vec3 scale{1.0f};

    Matrix matrix() const;
};

// A matrix as written: 16 numbers in OpenGL element order, or transform parts.
using MatrixForm = std::variant<Matrix, TransformParts>;
MatrixForm readMatrixForm(const Field& field);
Matrix matrixOf(const MatrixForm& form);
Matrix readMatrix(const Field& field);
// The matrix a fraction `t` of the way from `a` to `b`; parts are blended
// part by part (so angles turn), plain matrices element by element. Both ends
// must have the same form.
Matrix blendMatrix(const MatrixForm& a, const MatrixForm& b, float t, const Field& where);

CameraState readCameraState(const Field& field);
CameraState blendCameraState(const CameraState& a, const CameraState& b, float t);

} // namespace vantolux::pack

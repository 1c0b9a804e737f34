#include "editor/Annotation.h"

#include <cmath>

QRectF Annotation::box() const
{
    return QRectF(std::min(start.x(), end.x()), std::min(start.y(), end.y()),
                  std::abs(end.x() - start.x()), std::abs(end.y() - start.y()));
}

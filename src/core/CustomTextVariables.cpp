#include "CustomTextVariables.h"

namespace {
QMap<QString, QString> &storage()
{
    static QMap<QString, QString> variables;
    return variables;
}
} // namespace

const QMap<QString, QString> &customTextVariables() { return storage(); }

void replaceCustomTextVariables(QMap<QString, QString> variables) { storage() = std::move(variables); }

/*
 * Answers the text alignment role itself for valid indexes past column 0 and leaves the rest to
 * QStandardItemModel.
 */
#include "models/CustomItemModel.h"

namespace studio {

QVariant CustomItemModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::TextAlignmentRole && index.isValid() && index.column() != 0) return int(Qt::AlignCenter);
    return QStandardItemModel::data(index, role);
}

}  // namespace studio

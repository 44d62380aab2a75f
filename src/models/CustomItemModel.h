// The item model of the export task list: every column but the first is centred.
#pragma once

#include <QStandardItemModel>

namespace studio {

class CustomItemModel : public QStandardItemModel {
    Q_OBJECT
public:
    using QStandardItemModel::QStandardItemModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

}  // namespace studio

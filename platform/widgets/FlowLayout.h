#pragma once
// Widgets side by side, wrapping to the next row like a wrapping tool bar
// (the room buttons of a building). Hidden widgets take no place.
#include <QLayout>
#include <QList>

class QBoxLayout;
class QScrollArea;
class QTreeWidget;

namespace tv::widgets {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int i) const override;
    QLayoutItem* takeAt(int i) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int w) const override;
    void setGeometry(const QRect& r) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
};

// The building tree on the left and, beside it in a splitter, a scroll box holding
// a wrapping bar for the room buttons; the splitter is added to `root`.
struct BuildingRoomPanes {
    QTreeWidget* tree;
    QScrollArea* scroll;
    QWidget* bar;
};
BuildingRoomPanes AddBuildingRoomPanes(QWidget* owner, QBoxLayout* root);

} // namespace tv::widgets

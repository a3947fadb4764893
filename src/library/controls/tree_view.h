#pragma once

#include "library/controls/image_list.h"
#include "platform/operator.h"

#include <QTreeWidget>

#include <functional>

namespace telvoran {

/// A tree whose nodes are known by their index: they count from 1 in the order in which they were
/// added, and close up after a removal. A call with an index that no node has shows a message, and
/// work goes on.
class treeview final : public QTreeWidget {
public:
    explicit treeview(Operator& op, std::shared_ptr<ImageList> images = {}, QWidget* parent = nullptr);

    void clear();
    /// Adds a last child of `parent`, or a top-level node for 0, and returns its index. An image
    /// "a.b" that the list lacks is composed; any other that it lacks becomes "none".
    int add(int parent, const QString& text, const QString& image = {}, const QString& extra = {}, bool bold = false);
    /// Copies what hangs from `source` under `destination`, with or without `source` itself. Returns
    /// the root of the copy.
    int replicate(int source, int destination, bool withRoot);
    void remove(int index);

    void expand(int index);
    void collapse(int index);
    /// Scrolls a node into view.
    void goTo(int index);

    [[nodiscard]] int count() const { return static_cast<int>(m_nodes.size()); }
    [[nodiscard]] QTreeWidgetItem* node(int index) const { return nodeFor("node", index); }
    /// The node's tag; the empty text for index 0.
    [[nodiscard]] QString extra(int index) const;
    void setextra(int index, const QString& extra);
    [[nodiscard]] QString getnodetext(int index) const;
    void setnodetext(int index, const QString& text);
    [[nodiscard]] QString getnodeimage(int index) const;
    /// 0 for a top-level node.
    [[nodiscard]] int nparent(int index) const;
    [[nodiscard]] int children(int index) const;
    [[nodiscard]] int firstchild(int index) const;

    void setCheckboxes(bool shown);
    [[nodiscard]] bool checkboxes() const { return m_showsCheckboxes; }
    [[nodiscard]] bool ischecked(int index) const;
    /// With `down`, its subtree follows it. With `up`, unchecking it unchecks its ancestors.
    void check(int index, bool checked, bool down = false, bool up = false);

    /// Whether nodes can be dragged from this tree, and whether a text can be dropped on it.
    void setdragdrop(bool source, bool destination);

    /// The user's check goes down and up.
    bool autocheck = false;

    // What the user last did. An index is 0 for no node.
    int selected = 0;
    int lastExpanded = 0;
    int lastclicked = 0;
    Qt::MouseButton lastButton = Qt::LeftButton;
    int DropNode = 0;
    QString DropData;
    /// Copies made since the last `clear`.
    int replications = 0;

    // For the form that holds the tree.
    std::function<void()> nodeclick;
    std::function<void()> nodeRightClick;
    std::function<void()> nodedblClick;
    std::function<void()> nodecheck;
    std::function<void()> open;
    std::function<void()> Drop;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    [[nodiscard]] QTreeWidgetItem* nodeFor(const char* method, int index) const;
    [[nodiscard]] QVariant dataOf(const char* method, int index, int role) const;
    [[nodiscard]] int indexOf(const QTreeWidgetItem* item) const;
    [[nodiscard]] QString usableImage(const QString& key) const;
    void setChecked(QTreeWidgetItem* item, bool checked);
    void highlight(const QTreeWidgetItem* item);
    void clickNode(const QTreeWidgetItem* item);
    void takeUsersCheck(QTreeWidgetItem* item);

    Operator& m_operator;
    std::shared_ptr<ImageList> m_images;
    QList<QTreeWidgetItem*> m_nodes;
    bool m_showsCheckboxes = false;
};

} // namespace telvoran

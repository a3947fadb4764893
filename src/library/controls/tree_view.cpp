/*
 * Wraps a tree widget so that callers name nodes by number: the position in `m_nodes` plus one,
 * with 0 for no node or the top level. Methods turn numbers into items through `nodeFor`, which
 * reports a bad one, and events turn items back through `indexOf`. Event handlers first store what
 * happened in members such as `selected` or `DropNode`, then run the hook, which reads them from
 * there. Removing a node renumbers those after it.
 */
#include "library/controls/tree_view.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>

namespace telvoran {

namespace {

// Data kept on each item beside what Qt displays: the caller's text, the image key and the check
// flag.
enum Role { Extra = Qt::UserRole, Image, Checked };

void runHook(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

/// A node and all that hangs from it, each before its children.
QList<QTreeWidgetItem*> subtreeOf(QTreeWidgetItem* root)
{
    QList<QTreeWidgetItem*> items{root};
    // The list is its own queue: it grows while it is read, level by level, and the loop ends once
    // no item adds children.
    for (qsizetype next = 0; next < items.size(); ++next) {
        for (int child = 0; child < items[next]->childCount(); ++child)
            items << items[next]->child(child);
    }
    return items;
}

} // namespace

treeview::treeview(Operator& op, std::shared_ptr<ImageList> images, QWidget* parent)
    : QTreeWidget(parent), m_operator(op), m_images(std::move(images))
{
    setHeaderHidden(true);
    setFont(QFont("Arial", 10));
    setEditTriggers(NoEditTriggers);

    connect(this, &QTreeWidget::itemPressed, this, &treeview::clickNode);
    // This signal comes for any change of an item, a new text included, so the slot itself sorts
    // out the ticks.
    connect(this, &QTreeWidget::itemChanged, this, &treeview::takeUsersCheck);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this] { runHook(nodedblClick); });
    connect(this, &QTreeWidget::itemExpanded, this, [this](const QTreeWidgetItem* item) {
        lastExpanded = indexOf(item);
        runHook(open);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](const QTreeWidgetItem* item) {
        // Collapsing counts as a click only on the node that is selected already.
        if (indexOf(item) == selected)
            runHook(nodeclick);
    });
}

void treeview::clear()
{
    m_nodes.clear();
    QTreeWidget::clear();
    selected = lastExpanded = lastclicked = DropNode = replications = 0;
}

int treeview::add(int parent, const QString& text, const QString& image, const QString& extra, bool bold)
{
    QTreeWidgetItem* owner = parent == 0 ? invisibleRootItem() : nodeFor("add", parent);
    if (!owner)
        return 0;

    auto* item = new QTreeWidgetItem({text});
    const QString imageKey = usableImage(image);
    item->setData(0, Extra, extra);
    item->setData(0, Image, imageKey);
    if (m_images)
        item->setIcon(0, m_images->getIcono(imageKey));
    QFont itemFont = font();
    itemFont.setBold(bold);
    item->setFont(0, itemFont);
    // The item is filled before it joins the tree, so none of these writes raises `itemChanged`.
    setChecked(item, false);

    m_nodes << item;
    owner->addChild(item);
    // The new node is last in `m_nodes`, so the count is its number.
    return count();
}

QString treeview::usableImage(const QString& key) const
{
    // A key such as "folder.new" that is not in the list yet is composed from "folder" and "new"
    // and stored under the full key, so the next node finds it ready. Without a list, any key is
    // kept as it is.
    const bool isUsable =
        !m_images || m_images->existeIcono(key) || m_images->overlay(key.section(u'.', 0, 0), key.section(u'.', 1));
    return isUsable ? key : "none";
}

int treeview::replicate(int source, int destination, bool withRoot)
{
    QTreeWidgetItem* root = nodeFor("replicate", source);
    // Destination 0 is the top level and has no item, so it is not looked up.
    if (!root || (destination != 0 && !nodeFor("replicate", destination)))
        return 0;
    ++replications;

    // Listed before anything is added, since the destination may lie inside the subtree.
    QHash<const QTreeWidgetItem*, int> copies{{withRoot ? root->parent() : root, destination}};
    // Parents come before children, so the copy of an item's parent is already in `copies`. The
    // first entry leads to the destination: from the root's parent when the root is copied too,
    // else from the root itself. With 4 nodes, copying node 2 and its children 3 and 4 makes 5, 6
    // and 7 and returns 5; without the root, the children's copies hang from the destination,
    // whose number is returned.
    for (const QTreeWidgetItem* item : subtreeOf(root).mid(withRoot ? 0 : 1))
        copies[item] = add(copies.value(item->parent()), item->text(0), item->data(0, Image).toString(),
                           item->data(0, Extra).toString());
    return copies[root];
}

void treeview::remove(int index)
{
    QTreeWidgetItem* root = nodeFor("remove", index);
    if (!root)
        return;
    const auto before = m_nodes;
    for (QTreeWidgetItem* item : subtreeOf(root))
        m_nodes.removeOne(item);
    // Translates the remembered numbers through the old list. If node 2 and its child 3 go from a
    // tree of five, a 5 becomes 3, and a 2 or 3 becomes 0.
    for (int* remembered : {&selected, &lastExpanded, &lastclicked, &DropNode})
        *remembered = indexOf(before.value(*remembered - 1));
    // Deleting an item takes it out of the tree and deletes its children, so the subtree must have
    // been listed before.
    delete root;
}

void treeview::expand(int index)
{
    expandItem(nodeFor("expand", index));
}

void treeview::collapse(int index)
{
    collapseItem(nodeFor("collapse", index));
}

void treeview::goTo(int index)
{
    scrollToItem(nodeFor("goto", index));
}

QString treeview::extra(int index) const
{
    // 0 gives an empty text without a message, which lets `startDrag` ask when no node was
    // pressed.
    return index == 0 ? QString() : dataOf("extra", index, Extra).toString();
}

void treeview::setextra(int index, const QString& extra)
{
    if (QTreeWidgetItem* item = nodeFor("setextra", index))
        item->setData(0, Extra, extra);
}

QString treeview::getnodetext(int index) const
{
    return dataOf("getnodetext", index, Qt::DisplayRole).toString();
}

void treeview::setnodetext(int index, const QString& text)
{
    if (QTreeWidgetItem* item = nodeFor("setnodetext", index))
        item->setText(0, text);
}

QString treeview::getnodeimage(int index) const
{
    return dataOf("getnodeimage", index, Image).toString();
}

int treeview::nparent(int index) const
{
    const QTreeWidgetItem* item = nodeFor("nparent", index);
    // A top-level node has a null parent, which `indexOf` turns into 0.
    return item ? indexOf(item->parent()) : 0;
}

int treeview::children(int index) const
{
    const QTreeWidgetItem* item = nodeFor("children", index);
    return item ? item->childCount() : 0;
}

int treeview::firstchild(int index) const
{
    const QTreeWidgetItem* item = nodeFor("firstchild", index);
    return item ? indexOf(item->child(0)) : 0;
}

void treeview::setCheckboxes(bool shown)
{
    m_showsCheckboxes = shown;
    // Writes each flag back unchanged, only so that `setChecked` adds or removes the box; ticks
    // survive being hidden.
    for (QTreeWidgetItem* item : std::as_const(m_nodes))
        setChecked(item, item->data(0, Checked).toBool());
}

bool treeview::ischecked(int index) const
{
    return dataOf("ischecked", index, Checked).toBool();
}

void treeview::check(int index, bool checked, bool down, bool up)
{
    QTreeWidgetItem* root = nodeFor("check", index);
    if (!root)
        return;
    for (QTreeWidgetItem* item : down ? subtreeOf(root) : QList{root})
        setChecked(item, checked);
    // Only unchecking climbs: an ancestor loses its tick with the child's, but checking a child
    // never ticks its parent.
    for (QTreeWidgetItem* ancestor = root->parent(); ancestor && up && !checked; ancestor = ancestor->parent())
        setChecked(ancestor, false);
}

/// The flag is kept apart from the box, which may be hidden.
void treeview::setChecked(QTreeWidgetItem* item, bool checked)
{
    // After the first write the flag and the box can differ, which `takeUsersCheck` would take for
    // a click by the user.
    const QSignalBlocker notTheUser(this);
    item->setData(0, Checked, checked);
    // An empty variant removes the box; Unchecked would show an empty one.
    item->setData(0, Qt::CheckStateRole,
                  m_showsCheckboxes ? QVariant(checked ? Qt::Checked : Qt::Unchecked) : QVariant());
}

void treeview::takeUsersCheck(QTreeWidgetItem* item)
{
    const bool checked = item->checkState(0) == Qt::Checked;
    // The user's click changes the box but not the flag, so only a difference between them is a
    // click. Equal values mean that something else of the item changed.
    if (!m_showsCheckboxes || checked == item->data(0, Checked).toBool())
        return;
    lastclicked = indexOf(item);
    check(lastclicked, checked, autocheck, autocheck);
    runHook(nodecheck);
}

void treeview::clickNode(const QTreeWidgetItem* item)
{
    selected = indexOf(item);
    runHook(lastButton == Qt::RightButton ? nodeRightClick : nodeclick);
}

void treeview::mousePressEvent(QMouseEvent* event)
{
    lastclicked = indexOf(itemAt(event->position().toPoint()));
    // Set before the base class runs, because that emits `itemPressed`, and `clickNode` chooses
    // its hook by this button.
    lastButton = event->button();
    QTreeWidget::mousePressEvent(event);
}

void treeview::keyPressEvent(QKeyEvent* event)
{
    // Otherwise moving by keyboard after a right click would run the right-click hook.
    lastButton = Qt::LeftButton;
    const QTreeWidgetItem* before = currentItem();
    QTreeWidget::keyPressEvent(event);
    if (currentItem() != before)
        clickNode(currentItem());
    // A typed character is the form's too.
    if (!event->text().isEmpty())
        event->ignore();
}

void treeview::setdragdrop(bool source, bool destination)
{
    setDragEnabled(source);
    setAcceptDrops(destination);
    viewport()->setAcceptDrops(destination);
}

void treeview::startDrag(Qt::DropActions)
{
    auto* carried = new QMimeData;
    carried->setText(extra(lastclicked));
    auto* drag = new QDrag(this);
    drag->setMimeData(carried);
    drag->exec(Qt::CopyAction);
    highlight(nullptr);
}

void treeview::dragEnterEvent(QDragEnterEvent* event)
{
    event->setAccepted(event->mimeData()->hasText());
}

void treeview::dragMoveEvent(QDragMoveEvent* event)
{
    // The base class scrolls when the pointer nears an edge.
    QTreeWidget::dragMoveEvent(event);
    // The node under the pointer becomes current only for show; `selected` keeps its value, and
    // `highlight` goes back to it when the drag ends or leaves.
    highlight(itemAt(event->position().toPoint()));
    event->acceptProposedAction();
}

void treeview::dragLeaveEvent(QDragLeaveEvent* event)
{
    QTreeWidget::dragLeaveEvent(event);
    highlight(nullptr);
}

void treeview::dropEvent(QDropEvent* event)
{
    // The base class is not called, as it would handle the drop itself, so the scrolling begun in
    // `dragMoveEvent` has to be stopped here.
    stopAutoScroll();
    highlight(nullptr);
    DropNode = indexOf(itemAt(event->position().toPoint()));
    DropData = event->mimeData()->text();
    event->acceptProposedAction();
    runHook(Drop);
}

/// Without a node, the selected one.
void treeview::highlight(const QTreeWidgetItem* item)
{
    // With nothing selected the position is -1, for which `value` gives null, and no node is
    // current.
    setCurrentItem(m_nodes.value((item ? indexOf(item) : selected) - 1));
}

QTreeWidgetItem* treeview::nodeFor(const char* method, int index) const
{
    QTreeWidgetItem* item = m_nodes.value(index - 1);
    if (!item)
        m_operator.messageBox(QString("zov.treeview.%1 -> No existe el nodo %2.").arg(method).arg(index), {},
                              BoxIcon::None);
    return item;
}

QVariant treeview::dataOf(const char* method, int index, int role) const
{
    const QTreeWidgetItem* item = nodeFor(method, index);
    // For a bad number the empty variant reads as an empty text or as false.
    return item ? item->data(0, role) : QVariant();
}

int treeview::indexOf(const QTreeWidgetItem* item) const
{
    // An item that is not in the list, null included, gives -1 + 1 = 0.
    return static_cast<int>(m_nodes.indexOf(item)) + 1;
}

} // namespace telvoran

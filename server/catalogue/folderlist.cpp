#include "server/catalogue/folderlist.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFont>
#include <QKeyEvent>
#include <QSortFilterProxyModel>
#include <QStyle>

namespace {

// Clean absolute form, so that paths compare as text.
QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Shows only the work folder at the level of its parent, so the tree has the
// work folder as its one top item; marks the open folder.
class WorkFolderTree : public QSortFilterProxyModel
{
public:
    WorkFolderTree(QFileSystemModel *model, const QString &root, QObject *parent)
        : QSortFilterProxyModel(parent)
        , m_model(model)
        , m_root(root)
    {
        setSourceModel(model);
    }

    void setOpenPath(const QString &path)
    {
        const QString old = m_open;
        m_open = path;
        for (const QString &p : {old, path}) {
            const QModelIndex i = mapFromSource(m_model->index(p));
            if (i.isValid())
                Q_EMIT dataChanged(i, i, {Qt::FontRole, Qt::DecorationRole});
        }
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (index.column() == 0 && (role == Qt::DisplayRole || role == Qt::FontRole || role == Qt::DecorationRole)) {
            const QString path = m_model->filePath(mapToSource(index));
            // The top item names the whole work folder: its bare name alone
            // would not tell the user where the questions live.
            if (role == Qt::DisplayRole && path == m_root)
                return QDir::toNativeSeparators(m_root);
            // The style's folder icons rather than the desktop theme's, so the
            // open folder always stands out from the others.
            if (role == Qt::DecorationRole)
                return QApplication::style()->standardIcon(path == m_open ? QStyle::SP_DirOpenIcon
                                                                          : QStyle::SP_DirClosedIcon);
            if (role == Qt::FontRole && path == m_open) {
                QFont f = QSortFilterProxyModel::data(index, role).value<QFont>();
                f.setBold(true);
                return f;
            }
        }
        return QSortFilterProxyModel::data(index, role);
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override
    {
        const QString path = m_model->filePath(m_model->index(sourceRow, 0, sourceParent));
        // The work folder, what lies below it and the folders leading down to
        // it; nothing beside them.
        const QString withSlash = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
        return path == m_root || path.startsWith(m_root + QLatin1Char('/')) || m_root.startsWith(withSlash);
    }

private:
    QFileSystemModel *m_model;
    QString m_root;
    QString m_open;
};

} // namespace

FolderList::FolderList(const QString &root, QWidget *parent)
    : QTreeView(parent)
    , m_root(cleanAbsolute(root))
    , m_path(m_root)
{
    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_model->setReadOnly(true);
    // The model lists the work folder's parent, so that the work folder is an
    // item the user can open again (a new folder's parent may be the work
    // folder itself).
    const QString top = m_root == QDir::rootPath() ? QString() : QFileInfo(m_root).absolutePath();
    m_model->setRootPath(top.isEmpty() ? m_root : top);
    auto *tree = new WorkFolderTree(m_model, m_root, this);
    m_proxy = tree;
    setModel(m_proxy);
    setRootIndex(top.isEmpty() ? QModelIndex() : m_proxy->mapFromSource(m_model->index(top)));
    for (int c = 1; c < m_model->columnCount(); ++c)
        setColumnHidden(c, true);
    setHeaderHidden(true);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);

    connect(this, &QAbstractItemView::doubleClicked, this, &FolderList::open);
    // Items appear as the model reads the folders; the open folder is shown
    // once its item exists.
    connect(m_model, &QFileSystemModel::directoryLoaded, this, [this](const QString &) { showPath(); });
    tree->setOpenPath(m_path);
    showPath();
}

QModelIndex FolderList::indexOf(const QString &path) const
{
    const QString p = cleanAbsolute(path);
    if (p != m_root && !p.startsWith(m_root + QLatin1Char('/')))
        return {};
    return m_proxy->mapFromSource(m_model->index(p));
}

bool FolderList::setPath(const QString &path)
{
    const QString p = cleanAbsolute(path);
    if (p != m_root && !p.startsWith(m_root + QLatin1Char('/')))
        return false;
    if (!QFileInfo(p).isDir())
        return false;
    const bool changed = p != m_path;
    m_path = p;
    m_shownOpen = QPersistentModelIndex();
    static_cast<WorkFolderTree *>(m_proxy)->setOpenPath(m_path);
    showPath();
    if (changed)
        Q_EMIT pathChanged(m_path);
    return true;
}

void FolderList::showPath()
{
    const QModelIndex open = indexOf(m_path);
    if (!open.isValid())
        return;
    // Shown once per opening: later reads of folders must not take the
    // selection away from where the user has moved it.
    if (QPersistentModelIndex(open) == m_shownOpen)
        return;
    for (QModelIndex i = open; i.isValid() && i != rootIndex(); i = i.parent())
        expand(i);
    m_shownOpen = open;
    setCurrentIndex(open);
    scrollTo(open);
}

void FolderList::open(const QModelIndex &index)
{
    if (index.isValid())
        setPath(m_model->filePath(m_proxy->mapToSource(index)));
}

void FolderList::keyPressEvent(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        open(currentIndex());
        return;
    }
    QTreeView::keyPressEvent(e);
}

#pragma once
#include <QPersistentModelIndex>
#include <QTreeView>

class QFileSystemModel;
class QSortFilterProxyModel;

// The folder list of the folder picker: the folder tree of the work folder,
// with the work folder itself as its one top item and no way above it. A
// folder is opened by a double click (or Enter); the open folder, shown bold
// with an open-folder icon, is the list's path. Selecting an item without
// opening it changes nothing.
class FolderList : public QTreeView
{
    Q_OBJECT
public:
    // `root` is the top of the tree and the path at start.
    explicit FolderList(const QString &root, QWidget *parent = nullptr);

    QString root() const { return m_root; }
    // The open folder: its full path, "/" between its parts.
    QString path() const { return m_path; }
    // Opens a folder at or below the root; false, and the path unchanged, for
    // any other.
    bool setPath(const QString &path);

    // The tree's item of a folder (invalid while the tree has not read it).
    QModelIndex indexOf(const QString &path) const;

Q_SIGNALS:
    void pathChanged(const QString &path);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void open(const QModelIndex &index);
    void showPath();

    QString m_root;
    QString m_path;
    QFileSystemModel *m_model;
    QSortFilterProxyModel *m_proxy;
    QPersistentModelIndex m_shownOpen;
};

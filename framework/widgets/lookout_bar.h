// A folder-style navigation bar: one folder button across the top and under it a column of
// large-icon items with their captions, as the main window's left-hand navigation.
//
// Clicking an item (mouse, or Up/Down and Enter/Space from the keyboard) selects it and emits
// `ItemClick(index)`; clicking the folder button emits `FolderClick()`. The items cannot be
// rearranged by the user.
#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <vector>

namespace ll {

class TLookoutBar : public QWidget {
  Q_OBJECT
 public:
  explicit TLookoutBar(QWidget* parent = nullptr);

  void SetFolderCaption(const QString& caption);
  QString FolderCaption() const { return folderCaption_; }
  // Appends an item; returns its index.
  int AddItem(const QString& caption, const QIcon& icon);
  int ItemCount() const { return static_cast<int>(items_.size()); }
  QString ItemCaption(int index) const;
  // The hint shown when the pointer rests on item `index`.
  void SetItemHint(int index, const QString& hint);
  QString ItemHint(int index) const;
  // The selected item (-1 when none). Setting it emits nothing.
  int SelectedItem() const { return selected_; }
  void SetSelectedItem(int index);

  // Geometry, for tests and accessibility: where item `index` and the folder button are drawn.
  QRect ItemRect(int index) const;
  QRect FolderRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void ItemClick(int index);
  void FolderClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct Item {
    QString caption;
    QIcon icon;
    QString hint;
  };
  int ItemAt(const QPoint& pos) const;
  int ItemHeight() const;
  int IconSize() const;
  void Activate(int index);

  QString folderCaption_;
  std::vector<Item> items_;
  int selected_ = -1;
  int hovered_ = -1;
  int pressed_ = -1;
  int focused_ = 0;
};

}  // namespace ll

/*
 * Edits a report template in a dialog: a toolbar and Edit menu, the design canvas in a scroll
 * area, and a property panel. Every change goes through the TfrTemplateEditor, then Refresh brings
 * everything up to date: the canvas, the action states, the status line, the property panel and
 * the title's modified mark. The property panel is a stack of three pages: a hint (index 0), one
 * object's properties (index 1) and the current band's properties (index 2). ShowProperties fills
 * these pages with filling_ set, so the widgets' change signals do not write back through
 * ApplyObject and ApplyBand. Save and Preview both hand the editor's template to the report first.
 */
#include "framework/report_ui/report_designer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <filesystem>

#include "delivery/pdf/pdf_bitmap.h"
#include "framework/dialogs/dialog_service.h"
#include "framework/report/picture_file.h"
#include "framework/report/template_format.h"
#include "framework/report_ui/design_canvas.h"
#include "framework/report_ui/expression_editor.h"
#include "framework/report_ui/report_preview.h"

namespace ll::report {
namespace {

// Life size on a 96 dpi screen, as the previewer's 100 %.
constexpr double kLifeSize = 96.0 / 91.0;

// Listed in the same order as the bandType_ combo's items, so the combo's index picks the band
// type directly when adding a band.
const TfrBandType kAddableBands[] = {TfrBandType::ReportTitle, TfrBandType::PageHeader, TfrBandType::ColumnHeader,
                                     TfrBandType::MasterHeader, TfrBandType::MasterData, TfrBandType::DetailData,
                                     TfrBandType::GroupHeader, TfrBandType::GroupFooter, TfrBandType::MasterFooter,
                                     TfrBandType::Summary, TfrBandType::PageFooter};

// The range runs from lo (default minus kMaxCoordinate) up to kMaxCoordinate. With keyboard
// tracking off, valueChanged fires when a value is committed (Enter, focus leaving, arrows), not
// on each typed digit.
QSpinBox* Spin(QWidget* parent, const char* name, int lo = -kMaxCoordinate) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  s->setRange(lo, kMaxCoordinate);
  s->setKeyboardTracking(false);
  return s;
}

}  // namespace

TfrDesignerWindow::TfrDesignerWindow(TfrReport& report, const std::string& fileName, TDialogService* dialogs,
                                     QWidget* parent)
    : QDialog(parent), report_(report), fileName_(fileName), dialogs_(dialogs), editor_(report.Template()) {
  // The template's folder: pictures chosen or pasted with relative names are found here, and it is
  // passed to the report with the template.
  folder_ = std::filesystem::path(fileName).parent_path().string();
  setWindowTitle(tr("Report designer - %1").arg(QFileInfo(QString::fromStdString(fileName)).fileName()));
  resize(1150, 820);
  setSizeGripEnabled(true);

  auto* bar = new QToolBar(this);
  bar->setObjectName("toolBar");
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Each toolbar command is also added to the dialog itself, so its shortcut works wherever focus
  // is in the window.
  auto action = [&](const QString& text, const char* name, QKeySequence key, auto&& slot) {
    QAction* a = bar->addAction(text);
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, slot);
    addAction(a);
    return a;
  };
  action(tr("&Save"), "save", QKeySequence::Save, [this] { Save(); });
  action(tr("Pre&view"), "preview", QKeySequence(Qt::CTRL | Qt::Key_P), [this] { Preview(); });
  bar->addSeparator();
  undo_ = action(tr("&Undo"), "undo", QKeySequence::Undo, [this] {
    editor_.Undo();
    Refresh();
  });
  redo_ = action(tr("&Redo"), "redo", QKeySequence::Redo, [this] {
    editor_.Redo();
    Refresh();
  });
  // The object commands: their keys work on the page, so that in the property panel the same
  // keys edit text.
  auto pageAction = [&](const QString& text, const char* name, QKeySequence key, auto&& slot) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetShortcut);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  cut_ = pageAction(tr("Cu&t"), "cut", QKeySequence::Cut, [this] { Cut(); });
  copy_ = pageAction(tr("&Copy"), "copy", QKeySequence::Copy, [this] { Copy(); });
  paste_ = pageAction(tr("&Paste"), "paste", QKeySequence::Paste, [this] { Paste(); });
  delete_ = pageAction(tr("&Delete"), "delete", QKeySequence::Delete, [this] {
    editor_.DeleteSelection();
    Refresh();
  });
  QAction* selectAll = pageAction(tr("Select &all"), "selectAll", QKeySequence::SelectAll, [this] {
    editor_.SelectAll();
    Refresh();
  });
  auto* menus = new QMenuBar(this);
  menus->setObjectName("menuBar");
  QMenu* edit = menus->addMenu(tr("&Edit"));
  edit->setObjectName("editMenu");
  edit->addActions({undo_, redo_});
  edit->addSeparator();
  edit->addActions({cut_, copy_, paste_, delete_});
  edit->addSeparator();
  edit->addAction(selectAll);
  bar->addSeparator();
  action(tr("Add &text"), "addMemo", {}, [this] { AddObject(TfrObjectKind::Memo); });
  action(tr("Add &line"), "addLine", {}, [this] { AddObject(TfrObjectKind::Line); });
  action(tr("Add &box"), "addRect", {}, [this] { AddObject(TfrObjectKind::Rect); });
  action(tr("Add &picture"), "addPicture", {}, [this] { AddObject(TfrObjectKind::Picture); });
  action(tr("Add &check box"), "addCheckBox", {}, [this] { AddObject(TfrObjectKind::CheckBox); });
  action(tr("&Field..."), "insertField", {}, [this] { InsertField(); });
  bar->addAction(delete_);
  bar->addSeparator();
  bandType_ = new QComboBox(this);
  bandType_->setObjectName("bandType");
  for (TfrBandType t : kAddableBands) bandType_->addItem(QString::fromLatin1(BandTypeName(t)));
  bar->addWidget(bandType_);
  action(tr("Add b&and"), "addBand", {}, [this] {
    // The combo's index selects the band type from kAddableBands, whose order matches the combo's
    // items.
    editor_.AddBand(kAddableBands[bandType_->currentIndex()]);
    Refresh();
  });
  bar->addSeparator();
  // triggered carries the checked state, which becomes the editor's snap setting.
  QAction* grid = action(tr("&Grid"), "grid", {}, [this](bool on) {
    editor_.SnapToGrid = on;
    Refresh();
  });
  grid->setCheckable(true);
  grid->setChecked(editor_.SnapToGrid);
  zoom_ = new QComboBox(this);
  zoom_->setObjectName("zoom");
  zoom_->addItems({"50%", "75%", "100%", "150%", "200%"});
  zoom_->setCurrentText("100%");
  bar->addWidget(zoom_);
  // The text's trailing '%' is chopped, so "150%" becomes 150 for SetZoom.
  connect(zoom_, &QComboBox::currentTextChanged, this, [this](const QString& z) { SetZoom(z.chopped(1).toInt()); });

  canvas_ = new TfrDesignCanvas(editor_, this);
  canvas_->setObjectName("page");
  canvas_->addActions({cut_, copy_, paste_, delete_, selectAll});
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("pageScroll");
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setBackgroundRole(QPalette::Dark);
  scroll_->setWidget(canvas_);
  scroll_->setAlignment(Qt::AlignHCenter);
  auto* split = new QSplitter(this);
  split->setObjectName("split");
  split->addWidget(scroll_);
  split->addWidget(BuildProperties());
  split->setStretchFactor(0, 1);
  split->setSizes({840, 300});
  status_ = new QLabel(this);
  status_->setObjectName("status");
  status_->setWordWrap(true);
  status_->setTextFormat(Qt::PlainText);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setMenuBar(menus);
  layout->addWidget(bar);
  layout->addWidget(split, 1);
  layout->addWidget(status_);
  // After the update, the scroll area shows the anchor's centre with a margin of half its size
  // plus 20 pixels. For example, a 160 unit wide object at scale 1 gets 100 pixels on each side.
  connect(canvas_, &TfrDesignCanvas::SelectionChanged, this, [this] {
    Refresh();
    // The keyboard's choice comes into view.
    if (editor_.Anchor().Valid()) {
      TfrDesignRect r = editor_.ObjectRect(editor_.Anchor());
      QPoint middle = canvas_->ToWidget(r.x + r.w / 2, r.y + r.h / 2);
      scroll_->ensureVisible(middle.x(), middle.y(),
                             static_cast<int>(r.w * canvas_->Scale() / 2) + 20,
                             static_cast<int>(r.h * canvas_->Scale() / 2) + 20);
    }
  });
  connect(canvas_, &TfrDesignCanvas::Edited, this, [this] { Refresh(); });
  // Reading order: the toolbar's lists, the page, then the property panel.
  setTabOrder(bandType_, zoom_);
  setTabOrder(zoom_, canvas_);
  setTabOrder(canvas_, name_);
  // The zoom is applied before the first Refresh, so the canvas has its scale when it first lays
  // out the template.
  SetZoom(100);
  Refresh();
  canvas_->setFocus();
}

TfrDesignerWindow::~TfrDesignerWindow() = default;

QWidget* TfrDesignerWindow::BuildProperties() {
  // The pages are added in the order 0 hint, 1 object, 2 band, and ShowProperties selects them by
  // these indexes.
  pages_ = new QStackedWidget(this);
  pages_->setMinimumWidth(260);
  pages_->setObjectName("properties");
  selectionHint_ = new QLabel(pages_);
  selectionHint_->setObjectName("selectionHint");
  selectionHint_->setWordWrap(true);
  selectionHint_->setAlignment(Qt::AlignTop);
  selectionHint_->setTextFormat(Qt::PlainText);
  pages_->addWidget(selectionHint_);

  auto* object = new QWidget(pages_);
  object->setObjectName("objectProperties");
  auto* f = new QFormLayout(object);
  name_ = new QLineEdit(object);
  name_->setObjectName("name");
  // The spin boxes' object names double as the keys ApplyObject recognises as geometry changes.
  x_ = Spin(object, "x");
  y_ = Spin(object, "y");
  w_ = Spin(object, "width", 0);
  h_ = Spin(object, "height", 0);
  text_ = new QPlainTextEdit(object);
  text_->setObjectName("text");
  // Tab leaves the text box instead of typing a tab into the memo.
  text_->setTabChangesFocus(true);
  // The text box is at most eight lines tall.
  text_->setMaximumHeight(text_->fontMetrics().lineSpacing() * 8);
  auto* field = new QPushButton(tr("Insert &field..."), object);
  field->setObjectName("insertFieldButton");
  fontSize_ = new QDoubleSpinBox(object);
  fontSize_->setObjectName("fontSize");
  fontSize_->setRange(1, 300);
  fontSize_->setDecimals(1);
  fontSize_->setKeyboardTracking(false);
  bold_ = new QCheckBox(tr("&Bold"), object);
  bold_->setObjectName("bold");
  italic_ = new QCheckBox(tr("&Italic"), object);
  italic_->setObjectName("italic");
  auto* style = new QHBoxLayout;
  style->addWidget(bold_);
  style->addWidget(italic_);
  align_ = new QComboBox(object);
  align_->setObjectName("align");
  align_->addItems({tr("Left"), tr("Right"), tr("Centre")});
  frame_ = new QCheckBox(tr("Frame on all sides"), object);
  frame_->setObjectName("frame");
  wrap_ = new QCheckBox(tr("Wrap long lines"), object);
  wrap_->setObjectName("wordWrap");
  stretch_ = new QCheckBox(tr("Grow to fit the text"), object);
  stretch_->setObjectName("stretch");
  format_ = new QLineEdit(object);
  format_->setObjectName("format");
  format_->setPlaceholderText(tr("e.g. #,##0.00 or dd/mm/yyyy"));
  f->addRow(tr("&Name:"), name_);
  f->addRow(tr("&Left:"), x_);
  f->addRow(tr("&Top:"), y_);
  f->addRow(tr("&Width:"), w_);
  f->addRow(tr("&Height:"), h_);
  f->addRow(tr("Te&xt:"), text_);
  f->addRow(QString(), field);
  f->addRow(tr("Font si&ze:"), fontSize_);
  f->addRow(QString(), style);
  f->addRow(tr("&Alignment:"), align_);
  f->addRow(QString(), frame_);
  f->addRow(QString(), wrap_);
  f->addRow(QString(), stretch_);
  f->addRow(tr("&Display format:"), format_);
  pages_->addWidget(object);

  auto* band = new QWidget(pages_);
  band->setObjectName("bandProperties");
  auto* bf = new QFormLayout(band);
  bandHeight_ = Spin(band, "bandHeight", 0);
  bandDataSet_ = new QComboBox(band);
  bandDataSet_->setObjectName("bandDataSet");
  // The first, empty entry stands for no dataset.
  bandDataSet_->addItem(QString());
  for (const TfrDataset* d : report_.DataSets()) bandDataSet_->addItem(QString::fromStdString(d->Name()));
  bandCondition_ = new QLineEdit(band);
  bandCondition_->setObjectName("bandCondition");
  bf->addRow(tr("Band &height:"), bandHeight_);
  bf->addRow(tr("&Records of:"), bandDataSet_);
  bf->addRow(tr("&Group on:"), bandCondition_);
  pages_->addWidget(band);

  for (QSpinBox* s : {x_, y_, w_, h_})
    connect(s, &QSpinBox::valueChanged, this, [this, s] { ApplyObject(s->objectName().toStdString()); });
  connect(name_, &QLineEdit::textEdited, this, [this] { ApplyObject("name"); });
  connect(text_, &QPlainTextEdit::textChanged, this, [this] { ApplyObject("text"); });
  connect(fontSize_, &QDoubleSpinBox::valueChanged, this, [this] { ApplyObject("size"); });
  for (QCheckBox* c : {bold_, italic_, frame_, wrap_, stretch_})
    connect(c, &QCheckBox::toggled, this, [this] { ApplyObject({}); });
  connect(align_, &QComboBox::activated, this, [this] { ApplyObject({}); });
  connect(format_, &QLineEdit::textEdited, this, [this] { ApplyObject("format"); });
  connect(field, &QPushButton::clicked, this, [this] { InsertField(); });
  connect(bandHeight_, &QSpinBox::valueChanged, this, [this] { ApplyBand("height"); });
  connect(bandDataSet_, &QComboBox::activated, this, [this] { ApplyBand({}); });
  connect(bandCondition_, &QLineEdit::textEdited, this, [this] { ApplyBand("condition"); });
  return pages_;
}

void TfrDesignerWindow::ShowProperties() {
  // While filling_ is set, the widgets' change signals reach ApplyObject and ApplyBand but return
  // at once.
  filling_ = true;
  const TfrView* v = editor_.Object(editor_.Selection());
  const auto& bands = editor_.Template().Bands;
  // With several objects selected, only the hint page is shown, even when an anchor exists.
  if (editor_.Selected().size() > 1) {
    pages_->setCurrentIndex(0);
  } else if (v) {
    pages_->setCurrentIndex(1);
    name_->setText(QString::fromStdString(v->Name));
    x_->setValue(v->X);
    y_->setValue(v->Y);
    w_->setValue(v->Width);
    h_->setValue(v->Height);
    QString text;
    for (size_t i = 0; i < v->Memo.size(); ++i) text += (i ? "\n" : "") + QString::fromStdString(v->Memo[i]);
    // ApplyObject refreshes on every keystroke, so the text is replaced only when it differs.
    // Otherwise the cursor would jump while the user types.
    if (text_->toPlainText() != text) text_->setPlainText(text);
    bool memo = v->IsMemo();
    // Text, font, alignment, wrapping and format apply to memos only. The frame and geometry stay
    // enabled for every kind.
    for (QWidget* w : std::initializer_list<QWidget*>{text_, fontSize_, bold_, italic_, align_, wrap_, stretch_, format_})
      w->setEnabled(memo);
    fontSize_->setValue(v->Font.Size);
    bold_->setChecked(v->Font.Bold);
    italic_->setChecked(v->Font.Italic);
    // The combo's order Left, Right, Centre is read as TfrAlign's value order, here and in
    // ApplyObject.
    align_->setCurrentIndex(static_cast<int>(v->Align));
    // The box is checked only when all four sides are framed. A line framed on top alone shows it
    // unchecked.
    frame_->setChecked(v->FrameTyp == kfrFrameAll);
    wrap_->setChecked(v->WordWrap);
    stretch_->setChecked(v->Stretch);
    format_->setText(QString::fromStdString(v->DisplayFormat));
  } else if (editor_.CurrentBand() >= 0 && editor_.CurrentBand() < static_cast<int>(bands.size())) {
    pages_->setCurrentIndex(2);
    const TfrBand& b = bands[static_cast<size_t>(editor_.CurrentBand())];
    bandHeight_->setValue(b.Height);
    int i = bandDataSet_->findText(QString::fromStdString(b.DataSet));
    // A dataset name that is not among the report's datasets is appended to the list, so it is
    // shown and kept rather than lost.
    if (i < 0) {
      bandDataSet_->addItem(QString::fromStdString(b.DataSet));
      i = bandDataSet_->count() - 1;
    }
    bandDataSet_->setCurrentIndex(i);
    // A dataset can be chosen only for master and detail data bands, and a condition only for
    // group headers.
    bool data = b.Type == TfrBandType::MasterData || b.Type == TfrBandType::DetailData;
    bandDataSet_->setEnabled(data);
    bandCondition_->setText(QString::fromStdString(b.Condition));
    bandCondition_->setEnabled(b.Type == TfrBandType::GroupHeader);
  } else {
    pages_->setCurrentIndex(0);
  }
  // The hint text depends on whether several objects are selected, whichever page is shown.
  size_t selected = editor_.Selected().size();
  if (selected > 1)
    selectionHint_->setText(
        tr("%1 objects selected.\n\nThe properties are shown for one object at a time: "
           "click one of them alone to change it.\n\nTogether they can be moved (drag one "
           "of them, or the arrow keys), resized (the handle, or Shift+arrows), deleted, "
           "cut, copied and pasted.")
            .arg(selected));
  else
    selectionHint_->setText(
        tr("Click an object to change it, or a band's caption to change the band.\n\n"
           "Drag an object to move it; drag its corner to resize it. Shift+click or "
           "Ctrl+click adds objects to the selection; dragging on empty page selects "
           "all the objects the rectangle touches."));
  filling_ = false;
}

void TfrDesignerWindow::ApplyObject(const std::string& key) {
  if (filling_) return;
  const TfrView* current = editor_.Object(editor_.Selection());
  if (!current) return;
  TfrView v = *current;
  // A geometry change sends all four boxes' values with the key of the box that changed. Any other
  // change copies the whole view from the widgets.
  if (key == "x" || key == "y" || key == "width" || key == "height") {
    editor_.SetGeometry(editor_.Selection(), x_->value(), y_->value(), w_->value(), h_->value(), key);
  } else {
    v.Name = name_->text().toStdString();
    if (v.IsMemo()) {
      v.Memo.clear();
      for (const QString& line : text_->toPlainText().split('\n')) v.Memo.push_back(line.toStdString());
      // An empty text box splits into one empty line, which is stored as no memo lines at all.
      if (v.Memo.size() == 1 && v.Memo[0].empty()) v.Memo.clear();
      v.Font.Size = fontSize_->value();
      v.Font.Bold = bold_->isChecked();
      v.Font.Italic = italic_->isChecked();
      v.Align = static_cast<TfrAlign>(align_->currentIndex());
      v.WordWrap = wrap_->isChecked();
      v.Stretch = stretch_->isChecked();
      v.DisplayFormat = format_->text().toStdString();
    }
    // The frame is rewritten only when the box disagrees with "all sides". This way editing
    // another property keeps, for example, a line's top-only frame.
    if (frame_->isChecked() != (v.FrameTyp == kfrFrameAll)) v.FrameTyp = frame_->isChecked() ? kfrFrameAll : 0;
    editor_.ChangeObject(editor_.Selection(), v, key);
  }
  Refresh();
}

void TfrDesignerWindow::ApplyBand(const std::string& key) {
  if (filling_) return;
  int band = editor_.CurrentBand();
  const auto& bands = editor_.Template().Bands;
  if (band < 0 || band >= static_cast<int>(bands.size())) return;
  // All three band fields are copied from the widgets, whichever one changed.
  TfrBand b = bands[static_cast<size_t>(band)];
  b.Height = bandHeight_->value();
  b.DataSet = bandDataSet_->currentText().toStdString();
  b.Condition = bandCondition_->text().toStdString();
  // A group header with an empty condition is not applied, so clearing the field leaves the band's
  // old condition in the template until new text is typed.
  if (b.Type == TfrBandType::GroupHeader && b.Condition.empty()) return;  // a group needs one
  editor_.ChangeBand(band, b, key);
  Refresh();
}

void TfrDesignerWindow::Refresh() {
  // The canvas goes first, so the selection it keeps is current before the status line and
  // properties are read.
  canvas_->TemplateChanged();
  undo_->setEnabled(editor_.CanUndo());
  redo_->setEnabled(editor_.CanRedo());
  bool any = !editor_.Selected().empty();
  // Cut, copy and delete need a selection. Paste stays enabled because its input is the clipboard.
  for (QAction* a : {cut_, copy_, delete_}) a->setEnabled(any);
  QString selection;
  if (editor_.Selected().size() > 1) {
    selection = tr("%1 objects selected").arg(editor_.Selected().size());
  } else if (const TfrView* v = editor_.Object(editor_.Selection())) {
    // For example, "Memo Total at 8, 0, 160 x 18": the kind's name, a space and the name only when
    // it is not empty, then the position and size.
    selection = tr("%1%2 at %3, %4, %5 x %6")
                    .arg(QString::fromLatin1(ObjectKindName(v->Kind)),
                         v->Name.empty() ? QString()
                                         : QStringLiteral(" ") + QString::fromStdString(v->Name))
                    .arg(v->X)
                    .arg(v->Y)
                    .arg(v->Width)
                    .arg(v->Height);
  } else {
    selection = tr("No object selected");
  }
  QString grid = editor_.SnapToGrid ? tr("grid step %1 units").arg(editor_.Grid)
                                    : tr("grid off: steps of one unit");
  status_->setText(selection + QStringLiteral(" | ") + grid + QStringLiteral(" | ") +
                   QCoreApplication::translate("TfrDesignCanvas", TfrDesignCanvas::kKeyHint));
  ShowProperties();
  QString title = windowTitle();
  // The old '*' is removed before the title is rebuilt, so the mark is never doubled and
  // disappears once the template is saved.
  if (title.endsWith('*')) title.chop(1);
  setWindowTitle(editor_.Modified() ? title + "*" : title);
}

void TfrDesignerWindow::SetZoom(int percent) {
  // A non-positive value is ignored. 150 gives a scale of 1.5 times kLifeSize.
  if (percent <= 0) return;
  canvas_->SetScale(percent / 100.0 * kLifeSize);
  QString text = QString::number(percent) + "%";
  // The combo is changed only when its text differs and the entry exists. Because setting the text
  // emits currentTextChanged, which calls SetZoom again, the inequality check ends that loop.
  if (zoom_->currentText() != text && zoom_->findText(text) >= 0) zoom_->setCurrentText(text);
}

void TfrDesignerWindow::AddObject(TfrObjectKind kind) {
  int band = editor_.CurrentBand();
  // New objects need a current band. Without one, nothing is added.
  if (band < 0 || band >= static_cast<int>(editor_.Template().Bands.size())) return;
  TfrView v;
  v.Kind = kind;
  v.X = 8;
  v.Y = 0;
  // New objects start 8 units from the left at the band's top. Check boxes are 12 by 12, lines are
  // 160 wide and 0 high, pictures are 160 by 60, and others are 160 by 18.
  v.Width = kind == TfrObjectKind::CheckBox ? 12 : 160;
  v.Height = kind == TfrObjectKind::Line ? 0 : kind == TfrObjectKind::CheckBox ? 12 : 18;
  if (kind == TfrObjectKind::Rect) v.FrameTyp = kfrFrameAll;
  if (kind == TfrObjectKind::Line) v.FrameTyp = kfrFrameTop;
  if (kind == TfrObjectKind::Memo) v.Memo = {"Text"};
  if (kind == TfrObjectKind::Picture) {
    v.Height = 60;
    if (dialogs_) {
      TFileDialogRequest request;
      request.title = tr("Picture");
      request.directory = QString::fromStdString(folder_);
      request.filter = tr("Pictures (*.bmp *.png *.jpg *.jpeg);;All files (*)");
      // Cancelling the file dialog adds no object. Without a dialog service the picture is added
      // with no file.
      std::optional<QString> file = dialogs_->FileDialog(request);
      if (!file) return;
      // A file in the template's own folder is stored by its name alone. Any other file is stored
      // by its full path.
      QString relative = QFileInfo(*file).absolutePath() == QFileInfo(QString::fromStdString(folder_)).absoluteFilePath()
                             ? QFileInfo(*file).fileName()
                             : *file;
      v.PictureFile = relative.toStdString();
      auto bitmap = std::make_shared<pdf::TPdfBitmap>();
      // A file that fails to load still gets the object, with its file name but no bitmap.
      if (LoadPictureFile(file->toStdString(), *bitmap)) v.Picture = std::move(bitmap);
    }
  }
  editor_.AddObject(band, v);
  Refresh();
  canvas_->setFocus();
}

void TfrDesignerWindow::Copy() {
  // Nothing is put on the clipboard when the editor returns no text for the selection.
  std::string text = editor_.CopySelection();
  if (text.empty()) return;
  auto* data = new QMimeData;
  QByteArray bytes = QByteArray::fromStdString(text);
  // The objects go out both under the report's own format and as plain text, so other programs can
  // see the text too.
  data->setData(QString::fromLatin1(kClipboardFormat), bytes);
  data->setText(QString::fromStdString(text));
  QApplication::clipboard()->setMimeData(data);
}

void TfrDesignerWindow::Cut() {
  if (editor_.Selected().empty()) return;
  Copy();
  editor_.DeleteSelection();
  Refresh();
}

void TfrDesignerWindow::Paste() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data) return;
  // The report's own format is preferred. Otherwise the plain text, as UTF-8, is tried.
  QByteArray text = data->hasFormat(QString::fromLatin1(kClipboardFormat))
                        ? data->data(QString::fromLatin1(kClipboardFormat))
                        : data->text().toUtf8();
  if (text.isEmpty()) return;
  std::vector<TfrObjectRef> pasted;
  try {
    // Objects go into the current band. Text the editor cannot read throws, which is reported here
    // and pastes nothing.
    pasted = editor_.Paste(std::string_view(text.constData(), static_cast<size_t>(text.size())),
                           editor_.CurrentBand());
  } catch (const std::exception& e) {
    if (dialogs_)
      dialogs_->MessageDlg(tr("The clipboard holds no report objects to paste (%1).")
                               .arg(QString::fromStdString(e.what())),
                           TMsgDlgType::mtInformation, mbOK);
    return;
  }
  // Pictures come as file names: they are looked up beside this template, as when it loads.
  for (TfrObjectRef ref : pasted) {
    const TfrView* v = editor_.Object(ref);
    if (v->Kind != TfrObjectKind::Picture || v->PictureFile.empty()) continue;
    std::filesystem::path file(v->PictureFile);
    // A relative picture name is joined to the template's folder. A file that does not load leaves
    // that object without a bitmap.
    if (file.is_relative()) file = std::filesystem::path(folder_) / file;
    auto bitmap = std::make_shared<pdf::TPdfBitmap>();
    if (!LoadPictureFile(file.string(), *bitmap)) continue;
    const_cast<TfrView*>(v)->Picture = std::move(bitmap);
  }
  Refresh();
  canvas_->setFocus();
}

void TfrDesignerWindow::InsertText(const QString& text) {
  const TfrView* v = editor_.Object(editor_.Selection());
  if (!v || !v->IsMemo() || text.isEmpty()) return;
  TfrView changed = *v;
  // The text is appended to the memo's last line, after an empty line is created for a memo with
  // none.
  if (changed.Memo.empty()) changed.Memo.push_back({});
  changed.Memo.back() += text.toStdString();
  editor_.ChangeObject(editor_.Selection(), changed);
  Refresh();
}

void TfrDesignerWindow::InsertField() {
  const TfrView* v = editor_.Object(editor_.Selection());
  // Fields can only go into a text object. Otherwise the user is told so, when a dialog service
  // exists.
  if (!v || !v->IsMemo()) {
    if (dialogs_) dialogs_->MessageDlg(tr("Select a text object first."), TMsgDlgType::mtInformation, mbOK);
    return;
  }
  TfrExpressionEditor editor(report_, this);
  // The dialog's result arrives in brackets, and a cancelled or empty expression inserts nothing.
  if (editor.exec() == QDialog::Accepted) InsertText(editor.MemoText());
}

bool TfrDesignerWindow::Save() {
  try {
    // The template is copied, so the editor keeps its own template after the copy is moved into
    // the report.
    TfrTemplate t = editor_.Template();
    report_.SetTemplate(std::move(t), folder_);
    report_.SaveToFile(fileName_);
    // The modified mark is cleared only after the file was written. A failure leaves it set and
    // reports the error.
    editor_.SetSaved();
    Refresh();
    return true;
  } catch (const std::exception& e) {
    if (dialogs_) dialogs_->MessageDlg(QString::fromStdString(e.what()), TMsgDlgType::mtError, mbOK);
    return false;
  }
}

bool TfrDesignerWindow::Preview() {
  try {
    report_.SetTemplate(editor_.Template(), folder_);
    // An error while preparing is shown, and no preview opens.
    report_.PrepareReport();
  } catch (const std::exception& e) {
    if (dialogs_) dialogs_->MessageDlg(QString::fromStdString(e.what()), TMsgDlgType::mtError, mbOK);
    return false;
  }
  // A caller-set OnPreview replaces the built-in modal preview, which otherwise opens at page
  // width.
  if (OnPreview) {
    OnPreview(report_);
  } else {
    TfrPreviewWindow preview(report_, dialogs_, this);
    preview.SetZoomText("Page width");
    preview.exec();
  }
  return true;
}

bool TfrDesignerWindow::ConfirmClose() {
  // An unmodified template, or a window without a dialog service, closes without asking.
  if (!editor_.Modified() || !dialogs_) return true;
  int answer = dialogs_->MessageDlg(
      tr("Save the changes to %1?").arg(QFileInfo(QString::fromStdString(fileName_)).fileName()),
      TMsgDlgType::mtConfirmation, mbYesNoCancel);
  // Yes closes only if saving succeeds, No closes without saving, and any other answer keeps the
  // designer open.
  if (answer == mrYes) return Save();
  return answer == mrNo;
}

void TfrDesignerWindow::reject() {
  // Escape and the window's close button both come through here, so unsaved changes are offered
  // for saving first.
  if (ConfirmClose()) QDialog::reject();
}

}  // namespace ll::report

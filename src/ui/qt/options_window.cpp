/*
 * Draws the headless options dialog with Qt widgets and passes the user's actions back to it
 * through IOptionsDialog. The constructor builds every widget once, each from the model control of
 * the same name. Check boxes, edits, spin boxes and the memo write their changes straight into
 * that model control. Buttons and choice lists call Run, which sends the control's name as a
 * command and then queues a Refresh. Refresh rebuilds the filter grid and the item tree from the
 * model with refreshing_ set, so signals raised while redrawing are ignored. Because the widgets'
 * lambdas hold references to model controls and tree nodes, the model must outlive the window.
 */
#include "ui/qt/options_window.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "ui/item_editor.h"
#include "ui/options_dialog.h"
#include "ui/qt/qt_services.h"

namespace webrill::ui::qt {

namespace {

// Upper bound of the in-place number editors in the item tree; a stored value above it widens the
// range through ShowValue and is flagged.
constexpr int kSpinMaximum = 65535;
// Used when a spin edit's MinValue and MaxValue are both zero, which SpinEdit takes to mean
// unbounded; it is the largest 32-bit signed integer.
constexpr double kUnboundedMaximum = 2147483647.0;
// kLeastSize sets a width floor of 640 and no height floor; kRoom adds 60 pixels of height only.
constexpr QSize kLeastSize(640, 0), kRoom(0, 60);

// Removes every run from "<" to the next ">", so "<b>Name</b>" becomes "Name"; a "<" with no
// closing ">" stays.
QString WithoutTags(const QString& text) {
    return QString(text).remove(QRegularExpression("<[^>]*>"));
}

// A drop-down list that shows the value it is given: one that is none of its choices is added after
// them, so that nothing else is shown (and stored) in its place.
void ShowChoice(QComboBox& box, int index, const QString& value) {
    // An index of -1 (no selection) or one past the end appends the value as the new last choice;
    // e.g. with 3 choices and index 5, the value is added at index 3 and selected.
    if (index < 0 || index >= box.count()) {
        box.addItem(value);
        index = box.count() - 1;
    }
    box.setCurrentIndex(index);
}

// The dialog's texts take their arguments at "%s", one after the other.
QString WithArguments(QString format, const QStringList& arguments) {
    // Each argument replaces the first "%s" still left in the text. Extra arguments are dropped
    // and extra placeholders stay; e.g. "from %s to %s" with {"0", "100"} gives "from 0 to 100".
    for (const QString& argument : arguments) {
        const int at = format.indexOf("%s");
        if (at < 0) break;
        format.replace(at, 2, argument);
    }
    return format;
}

// A spin box's bounds widened to hold a stored value outside them, which it then shows and says so.
template <class Spin, class Number>
void ShowValue(Spin& spin, Number value, Number minimum, Number maximum, const QString& outOfRange) {
    // The range is set before the value because a Qt spin box clamps setValue to its range; e.g.
    // bounds 1..100 with value 250 become 1..250, so 250 is shown.
    spin.setRange(std::min(minimum, value), std::max(maximum, value));
    spin.setValue(value);
    // In range: no tooltip or colour is set, so the widget keeps its defaults.
    if (value >= minimum && value <= maximum) return;
    spin.setToolTip(outOfRange);
    spin.setStyleSheet("color: #b00000");
}

// The item's UserRole data holds the model node pointer that RefreshTree and AddTreeNode store; a
// null item gives null.
TTreeNode* NodeOf(QTreeWidgetItem* item) {
    return item == nullptr ? nullptr : static_cast<TTreeNode*>(item->data(0, Qt::UserRole).value<void*>());
}

// Stacks the widgets top to bottom; the trailing stretch keeps them at the top of the page, and
// the layout reparents them to the page.
QWidget* Column(std::initializer_list<QWidget*> widgets) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    layout->addStretch();
    return page;
}

}  // namespace

OptionsWindow::OptionsWindow(IOptionsDialog& dialog) : dialog_(dialog) {
    TControl& form = dialog_.FormControl();
    const DialogLook look = dialog_.Look();
    SetCaptionCodePage(look.TextCodePage);
    if (!look.LocaleName.empty()) setLocale(QLocale(QString::fromStdString(look.LocaleName)));
    if (look.RightToLeft) setLayoutDirection(Qt::RightToLeft);
    setObjectName("frmOption");
    setWindowTitle(FromCaption(form.Caption));
    // The side bar rows follow the order of dialog_.Entries(). ShowEntry uses a row number as a
    // page index, so the two orders must match.
    sideBar_ = new QListWidget;
    sideBar_->setObjectName("SideBar");
    for (const SideBarEntry& entry : dialog_.Entries())
        sideBar_->addItem(FromCaption(entry.Caption));
    // 120 pixels, or as wide as the longest translated entry
    sideBar_->setFixedWidth(std::max(120, sideBar_->sizeHintForColumn(0) + 2 * sideBar_->frameWidth() + 8));
    title_ = new QLabel;
    title_->setObjectName("lblTitle");
    QFont titleFont("Arial");
    titleFont.setPixelSize(19);
    title_->setFont(titleFont);
    title_->setFixedHeight(28);
    pages_ = new QStackedWidget;
    pages_->setObjectName("nb");
    // The page order here must match the side bar's entry order, because ShowEntry shows the page
    // whose index equals the row.
    for (QWidget* page : {GeneralPage(), FilterPage(), ItemPage(), FormatPage(), ResponsePage()})
        pages_->addWidget(page);
    auto* settings = new QVBoxLayout;
    settings->addWidget(title_);
    settings->addWidget(pages_, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(sideBar_);
    body->addLayout(settings, 1);
    auto* buttons = new QHBoxLayout;
    // OK and Cancel get no Run connection in Button; they close through accept and reject, which
    // end in done.
    auto* ok = static_cast<QPushButton*>(Button("btnOK"));
    auto* cancel = static_cast<QPushButton*>(Button("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Cancel is the default button, so Enter closes without saving; showEvent also gives Cancel
    // the focus.
    cancel->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    // Connected after the rows are added, so filling the list does not call ShowEntry; the
    // setCurrentRow below does.
    connect(sideBar_, &QListWidget::currentRowChanged, this, [this](int row) { ShowEntry(row); });
    // Never smaller than what the pages need (Qt's fonts are larger than the form was made for),
    // with room for a few more settings and a usable expression column.
    resize(QSize(form.Width, form.Height).expandedTo(sizeHint().expandedTo(kLeastSize) + kRoom));
    move(form.Left, form.Top);
    // Draws the grid, tree and button states before a page is selected below.
    Refresh();
    // Selects the row whose page name "p_<group>_<entry>" equals the model's ActivePage (group 1,
    // entry 2 gives "p_1_2"). setCurrentRow then emits currentRowChanged, which runs ShowEntry.
    // With no match no row is selected, and the stacked widget stays on its first page.
    const auto& nb = Model<TPageBook>("nb");
    for (int row = 0; row < EntryCount(); ++row) {
        const SideBarEntry& entry = dialog_.Entries()[static_cast<size_t>(row)];
        if (nb.ActivePage == "p_" + std::to_string(entry.Group) + "_" + std::to_string(entry.Entry))
            sideBar_->setCurrentRow(row);
    }
}

int OptionsWindow::EntryCount() const {
    return static_cast<int>(dialog_.Entries().size());
}

void OptionsWindow::ShowEntry(int row) {
    // Rejects -1, which the list emits when it has no current row.
    if (row < 0 || row >= EntryCount()) return;
    const SideBarEntry& entry = dialog_.Entries()[static_cast<size_t>(row)];
    // Encodes the entry as group * 10 + entry; e.g. group 2, entry 3 sends 23, which SelectEntry
    // splits back with / 10 and % 10.
    dialog_.SelectEntry(entry.Group * 10 + entry.Entry);
    // Only moves the list when ShowEntry was not called for the row the list already shows.
    if (sideBar_->currentRow() != row) sideBar_->setCurrentRow(row);
    pages_->setCurrentIndex(row);
    // The title is read after SelectEntry, so it shows the caption the model holds at that point.
    title_->setText(FromCaption(Model<TLabel>("lblTitle").Caption));
}

// Writes the window's placement into the form before sending the command, so whatever that command
// stores sees the final position and size.
void OptionsWindow::done(int result) {
    TControl& form = dialog_.FormControl();
    form.Left = x();
    form.Top = y();
    form.Width = width();
    form.Height = height();
    dialog_.Command(result == QDialog::Accepted ? "btnOK" : "btnCancel");
    QDialog::done(result);
}

QString OptionsWindow::OutOfRange(double minimum, double maximum) const {
    // Both bounds are printed with no decimals; e.g. 0 and 65535 give "0" and "65535" in the
    // MsgOutOfRange text.
    return WithArguments(FromCaption(dialog_.Text("MsgOutOfRange")),
                         {QString::number(minimum, 'f', 0), QString::number(maximum, 'f', 0)});
}

void OptionsWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Found by the object name that Button sets; runs after the base show so the focus is not
    // moved again.
    if (auto* cancel = findChild<QPushButton*>("btnCancel")) cancel->setFocus();
}

bool OptionsWindow::event(QEvent* event) {
    // The title bar's help button and F1 open the help at the page shown.
    if (event->type() == QEvent::EnterWhatsThisMode) {
        // Leaves What's This mode at once, so the cursor does not stay in question mode; returning
        // true consumes the event.
        QWhatsThis::leaveWhatsThisMode();
        dialog_.Command("Help");
        return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        dialog_.Command("Help");
        return true;
    }
    return QDialog::event(event);
}

void OptionsWindow::Run(const char* command) {
    // The command runs first, and the redraw is queued so it sees the model the command left.
    dialog_.Command(command);
    LaterRefresh();
}

void OptionsWindow::LaterRefresh() {
    // Drawn again once the signal that got here has returned: its sender may be among the widgets.
    QMetaObject::invokeMethod(
        this, [this] { Refresh(); }, Qt::QueuedConnection);
}

QWidget* OptionsWindow::Label(const char* name) {
    // The caption is copied once; later caption changes in the model do not reach this label.
    auto* label = new QLabel(FromCaption(Model<TControl>(name).Caption));
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

// A button without a caption (the load and save buttons) shows its hint.
QWidget* OptionsWindow::Button(const char* name) {
    TControl& model = Model<TControl>(name);
    // E.g. a load button with an empty Caption and a Hint shows that hint as its text and as its
    // tooltip.
    auto* button = new QPushButton(FromCaption(model.Caption.empty() ? model.Hint : model.Caption));
    button->setObjectName(name);
    button->setToolTip(FromCaption(model.Hint));
    // The lambda keeps the name pointer, so name must stay valid as long as the button does, as a
    // string literal does.
    if (std::string_view(name) != "btnOK" && std::string_view(name) != "btnCancel")
        connect(button, &QPushButton::clicked, this, [this, name] { Run(name); });
    return button;
}

QWidget* OptionsWindow::CheckBox(const char* name) {
    auto& model = Model<TCheckBox>(name);
    auto* box = new QCheckBox(FromCaption(model.Caption));
    box->setObjectName(name);
    box->setChecked(model.Checked);
    // Writes only the model's Checked; no command is sent and nothing is redrawn.
    connect(box, &QCheckBox::toggled, this, [&model](bool checked) { model.Checked = checked; });
    return box;
}

QWidget* OptionsWindow::LineEdit(const char* name, bool path) {
    auto& model = Model<TEdit>(name);
    // A path edit converts with FromPath and ToPath, and any other edit with FromModel and
    // ToModel, both when shown and on every change.
    auto* edit = new QLineEdit(path ? FromPath(model.Text) : FromModel(model.Text));
    edit->setObjectName(name);
    connect(edit, &QLineEdit::textChanged, this,
            [&model, path](const QString& text) { model.Text = path ? ToPath(text) : ToModel(text); });
    return edit;
}

QWidget* OptionsWindow::SpinEdit(const char* name) {
    auto& model = Model<TSpinEdit>(name);
    // Both bounds zero means unbounded: the range is then 0..kUnboundedMaximum. Any other pair is
    // used as given.
    const bool bounded = model.MinValue != 0 || model.MaxValue != 0;
    const double minimum = bounded ? model.MinValue : 0,
                 maximum = bounded ? model.MaxValue : kUnboundedMaximum;
    const QString outOfRange = OutOfRange(minimum, maximum);
    // A hexadecimal setting uses an integer spin box shown in base 16 with a "0x" prefix (255
    // shows as "0xff"); its value and bounds are cast to int.
    if (model.Hexadecimal) {
        auto* spin = new QSpinBox;
        spin->setObjectName(name);
        spin->setDisplayIntegerBase(16);
        spin->setPrefix("0x");
        ShowValue(*spin, static_cast<int>(model.Value), static_cast<int>(minimum), static_cast<int>(maximum),
                  outOfRange);
        connect(spin, qOverload<int>(&QSpinBox::valueChanged), this,
                [&model](int value) { model.Value = value; });
        return spin;
    }
    // A decimal setting uses a double spin box with zero decimals, so it can reach
    // kUnboundedMaximum.
    auto* spin = new QDoubleSpinBox;
    spin->setObjectName(name);
    spin->setDecimals(0);
    ShowValue(*spin, model.Value, minimum, maximum, outOfRange);
    connect(spin, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            [&model](double value) { model.Value = value; });
    return spin;
}

QWidget* OptionsWindow::ComboBox(const char* name) {
    auto& model = Model<TComboBox>(name);
    auto* box = new QComboBox;
    box->setObjectName(name);
    for (const std::string& item : model.Items)
        box->addItem(FromCaption(item));
    // An ItemIndex outside the items is shown as its own number, appended as an extra choice; e.g.
    // ItemIndex 7 with 3 items adds "7" at index 3.
    ShowChoice(*box, model.ItemIndex, QString::number(model.ItemIndex));
    // Connected after the initial choice is set, so building the box runs no command.
    connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, &model, name](int index) {
        // Ignored during a refresh; otherwise the new index goes into the model and the list's
        // name is run as a command.
        if (refreshing_) return;
        model.ItemIndex = index;
        Run(name);
    });
    return box;
}

QWidget* OptionsWindow::FileRow(const char* name, bool folder) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* edit = static_cast<QLineEdit*>(LineEdit(name, true));
    auto* browse = new QPushButton("...");
    browse->setObjectName(QString(name) + "Browse");
    browse->setFixedWidth(28);
    // The dialog opens at the edit's current text. A cancelled dialog returns an empty string and
    // the edit is left as it was. setText raises textChanged, which stores the path through
    // LineEdit's connection.
    connect(browse, &QPushButton::clicked, this, [this, edit, folder] {
        const QString chosen =
            folder ? QFileDialog::getExistingDirectory(this, QString(), edit->text())
                   : QFileDialog::getOpenFileName(this, QString(), edit->text(),
                                                  QtFilter("HTML files (*.htm, *.html)|*.htm?|Text files "
                                                           "(*.txt)|*.txt|All files (*.*)|*.*"));
        if (!chosen.isEmpty()) edit->setText(chosen);
    });
    layout->addWidget(edit, 1);
    layout->addWidget(browse);
    return row;
}

QWidget* OptionsWindow::GeneralPage() {
    return Column({Label("lblMaxSize"), SpinEdit("spMaxSize"), Label("lblReqTimeout"),
                   SpinEdit("spReqTimeout"), CheckBox("chkExportAll"), CheckBox("chkParseInv")});
}

QWidget* OptionsWindow::FilterPage() {
    // Four columns; RefreshFilters reads four cells from every model row.
    filters_ = new QTableWidget(0, 4);
    filters_->setObjectName("Filters");
    QStringList headers;
    for (const std::string& caption : Model<TFilterGrid>("Filters").Columns)
        headers << FromCaption(caption);
    filters_->setHorizontalHeaderLabels(headers);
    // The choice columns are as wide as their longest choice; the expression takes the rest.
    for (int column : {0, 1, 3}) {
        // A throwaway list used only to measure the width its choices need.
        QComboBox sample;
        for (const std::string& choice : dialog_.FilterChoices(static_cast<size_t>(column)))
            sample.addItem(FromCaption(choice));
        filters_->horizontalHeader()->resizeSection(column, sample.sizeHint().width());
    }
    filters_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    filters_->horizontalHeader()->setMinimumSectionSize(60);
    filters_->verticalHeader()->setDefaultSectionSize(22);
    filters_->verticalHeader()->hide();
    // Grid key presses go through eventFilter to FilterKey.
    filters_->installEventFilter(this);
    // Only text cells raise cellChanged; choice cells report through ChooseFilter. Rows.at throws
    // if the grid has more rows than the model.
    connect(filters_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (refreshing_) return;
        Model<TFilterGrid>("Filters").Rows.at(static_cast<size_t>(row))[static_cast<size_t>(column)] =
            ToModel(filters_->item(row, column)->text());
    });
    // A new current cell only changes which buttons are enabled: drawing the grid again here would
    // delete the drop-down list the click is opening.
    connect(filters_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (refreshing_) return;
        // The row is stored before the command so the model can set its buttons' Enabled, which
        // RefreshButtons then applies.
        Model<TFilterGrid>("Filters").CurrentRow = row;
        dialog_.Command("Filters");
        RefreshButtons();
    });
    auto* buttons = new QHBoxLayout;
    for (const char* name : {"btnAddFilter", "btnDelFilter"})
        buttons->addWidget(Button(name));
    buttons->addStretch();
    buttons->addWidget(Button("btnFilterOpen"));
    buttons->addWidget(Button("btnFilterSave"));
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(filters_, 1);
    layout->addLayout(buttons);
    return page;
}

QWidget* OptionsWindow::ItemPage() {
    tree_ = new QTreeWidget;
    tree_->setObjectName("Param");
    tree_->setHeaderHidden(true);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Ignored during a refresh, because AddTreeNode's setCurrentItem would otherwise send the
    // selection back to the model.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (refreshing_) return;
        dialog_.SelectNode(NodeOf(item));
        RefreshButtons();
    });
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { EditValue(item); });
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        TTreeNode* selected = NodeOf(tree_->currentItem());
        // Change and Delete are enabled only for a node one level below the root; Add is always
        // enabled, and Clear whenever a root exists.
        const bool isItem =
            selected != nullptr && selected->Parent != nullptr && selected->Parent->Parent == nullptr;
        QMenu menu(this);
        menu.addAction(FromCaption(dialog_.Text("pmAdd")), [this] { Run("pmAdd"); });
        menu.addAction(FromCaption(dialog_.Text("pmChange")), [this] { Run("pmChange"); })
            ->setEnabled(isItem);
        menu.addSeparator();
        menu.addAction(FromCaption(dialog_.Text("pmDelete")), [this] { Run("pmDelete"); })
            ->setEnabled(isItem);
        menu.addSeparator();
        menu.addAction(FromCaption(dialog_.Text("pmClear")), [this] { Run("pmClear"); })
            ->setEnabled(Model<TItemTree>("Param").Root != nullptr);
        // Blocks until the menu closes; the chosen action goes through Run, so the tree is rebuilt
        // only after the menu is gone.
        menu.exec(tree_->viewport()->mapToGlobal(at));
    });
    auto* buttons = new QHBoxLayout;
    for (const char* name : {"btnAdd", "btnDel"})
        buttons->addWidget(Button(name));
    buttons->addStretch();
    buttons->addWidget(Button("btnOpen"));
    buttons->addWidget(Button("btnSave"));
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Label("lblParam"));
    layout->addWidget(tree_, 1);
    layout->addLayout(buttons);
    return page;
}

QWidget* OptionsWindow::FormatPage() {
    return Column({Label("grpText"), CheckBox("LeftTrim"), CheckBox("RightTrim"), Label("grpDateTime"),
                   Label("lblFmtDate"), LineEdit("FmtDate"), Label("lblFmtTime"), LineEdit("FmtTime"),
                   Label("lblFmtDateTime"), LineEdit("FmtDateTime"), Label("lblFormatNote"),
                   CheckBox("chkUseNowDate"), CheckBox("chkUseNowTime"), Label("lblLocale"),
                   SpinEdit("spLocaleID"), Label("lblLocaleNote")});
}

QWidget* OptionsWindow::ResponsePage() {
    auto& lines = Model<TMemo>("edtHTMLResp");
    auto* memo = new QPlainTextEdit;
    memo->setObjectName("edtHTMLResp");
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QStringList text;
    for (const std::string& line : lines.Lines)
        text << FromModel(line);
    // Model lines are joined with newlines for display.
    memo->setPlainText(text.join('\n'));
    // Each edit rewrites every line; an empty memo still stores one empty line, since splitting an
    // empty text gives one part.
    connect(memo, &QPlainTextEdit::textChanged, this, [memo, &lines] {
        lines.Lines.clear();
        for (const QString& line : memo->toPlainText().split('\n'))
            lines.Lines.push_back(ToModel(line));
    });
    // Three pages, indices 0, 1 and 2, chosen by nbResp's ActivePage in RefreshButtons.
    responsePages_ = new QStackedWidget;
    responsePages_->setObjectName("nbResp");
    responsePages_->addWidget(Column({Label("lblHTMLResp"), memo}));
    responsePages_->addWidget(Column({Label("lblHTMLFile"), FileRow("edtHTMLFile", false)}));
    responsePages_->addWidget(Column({Label("lblHTMLFolder"), FileRow("edtHTMLFolder", true)}));
    return Column({Label("lblResp"), ComboBox("comboRespType"), ComboBox("comboContType"), responsePages_});
}

void OptionsWindow::Refresh() {
    // Set for the whole redraw so signals raised by changes made in code are not written back or
    // run as commands.
    refreshing_ = true;
    RefreshButtons();
    RefreshFilters();
    RefreshTree();
    refreshing_ = false;
}

void OptionsWindow::RefreshButtons() {
    for (const char* name : {"btnAddFilter", "btnDelFilter", "btnFilterOpen", "btnFilterSave", "btnAdd",
                             "btnDel", "btnOpen", "btnSave", "comboContType"}) {
        // Widgets are found by object name; a name with no widget is skipped.
        if (auto* widget = findChild<QWidget*>(name)) widget->setEnabled(Model<TControl>(name).Enabled);
    }
    const auto& responses = Model<TPageBook>("nbResp");
    responsePages_->setVisible(responses.Visible);
    // ActivePage must hold the page index as decimal text, because std::stoi throws otherwise; it
    // is read only when the pages are visible.
    if (responses.Visible) responsePages_->setCurrentIndex(std::stoi(responses.ActivePage));
}

void OptionsWindow::RefreshFilters() {
    const auto& grid = Model<TFilterGrid>("Filters");
    // Keeps the user's column across the redraw; with no current column (-1), column 0 is used.
    const int currentColumn = std::max(filters_->currentColumn(), 0);
    // Drops rows the model no longer has or adds empty ones; every cell is then rebuilt.
    filters_->setRowCount(static_cast<int>(grid.Rows.size()));
    for (int row = 0; row < filters_->rowCount(); ++row) {
        for (int column = 0; column < 4; ++column) {
            const std::string& cell = grid.Rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
            // A column with no choices gets a text item; any other column gets a drop-down cell
            // widget that replaces the previous one.
            if (dialog_.FilterChoices(static_cast<size_t>(column)).empty()) {
                filters_->setItem(row, column, new QTableWidgetItem(FromModel(cell)));
            } else {
                filters_->setCellWidget(row, column, FilterCell(row, column));
            }
        }
    }
    // A CurrentRow of -1 leaves the grid with no current cell.
    if (grid.CurrentRow >= 0) filters_->setCurrentCell(grid.CurrentRow, currentColumn);
}

QWidget* OptionsWindow::FilterCell(int row, int column) {
    const auto r = static_cast<size_t>(row), c = static_cast<size_t>(column);
    const auto choices = dialog_.FilterChoices(c);
    auto* box = new QComboBox;
    box->setObjectName(QString("Filters_%1_%2").arg(row).arg(column));
    for (const std::string& choice : choices)
        box->addItem(FromCaption(choice));
    // Shows the model's index for the cell; if that index is not a choice, the cell's stored text
    // is appended and shown.
    ShowChoice(*box, dialog_.FilterChoiceIndex(r, c), FromModel(Model<TFilterGrid>("Filters").Rows[r][c]));
    connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, r, c](int index) {
        // Row and column are copied into the lambda; each refresh replaces the box, so they always
        // match its cell.
        if (!refreshing_) dialog_.ChooseFilter(r, c, index);
    });
    return box;
}

bool OptionsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == filters_ && event->type() == QEvent::KeyPress)
        return FilterKey(*static_cast<QKeyEvent*>(event)) || QDialog::eventFilter(watched, event);
    return QDialog::eventFilter(watched, event);
}

// The grid's keys: Insert and Delete add and remove rows; F4, Alt+Down and Space open the
// drop-down list of a choice cell, as they do on a drop-down list that has the focus. (Keys typed
// into a cell being edited go to its editor, not here.)
bool OptionsWindow::FilterKey(QKeyEvent& key) {
    // Insert always adds a row.
    if (key.key() == Qt::Key_Insert) return Run("btnAddFilter"), true;
    if (key.key() == Qt::Key_Delete) {
        // Delete is consumed even when deleting is disabled, so the grid itself never acts on it.
        if (Model<TControl>("btnDelFilter").Enabled) Run("btnDelFilter");
        return true;
    }
    const bool opens = key.key() == Qt::Key_F4 || key.key() == Qt::Key_Space ||
                       (key.key() == Qt::Key_Down && (key.modifiers() & Qt::AltModifier));
    // Null when the current cell is a text cell or there is no current cell.
    auto* box =
        qobject_cast<QComboBox*>(filters_->cellWidget(filters_->currentRow(), filters_->currentColumn()));
    if (!opens || box == nullptr) return false;
    box->setFocus();
    box->showPopup();
    return true;
}

void OptionsWindow::RefreshTree() {
    // Read before clear, which drops the items and their widgets, and restored once the tree is
    // refilled.
    const int scrolled = tree_->verticalScrollBar()->value();  // drawn again where the user was
    tree_->clear();
    auto& model = Model<TItemTree>("Param");
    // Without a root the tree stays empty and the scroll position is not restored.
    if (!model.Root) return;
    auto* root = new QTreeWidgetItem(tree_, {WithoutTags(FromCaption(model.Root->Text))});
    // Every item stores its model node, which NodeOf reads back for selection and clicks.
    root->setData(0, Qt::UserRole, QVariant::fromValue<void*>(model.Root.get()));
    QFont bold = root->font(0);
    bold.setBold(true);
    root->setFont(0, bold);
    for (auto& item : model.Root->Children)
        AddTreeNode(root, *item);
    root->setExpanded(true);
    tree_->verticalScrollBar()->setValue(scrolled);
}

void OptionsWindow::AddTreeNode(QTreeWidgetItem* parent, TTreeNode& node) {
    // An item's caption is the user's text; an attribute's label is the dialog's and its value the user's.
    NodeAnchor anchor;
    const bool hasValue = dialog_.NodeValue(node.Text, anchor);
    // The label is the text before " : "; e.g. "Timeout : 30" gives "Timeout". Text without " : "
    // is used whole.
    const QString label =
        hasValue ? WithoutTags(FromCaption(node.Text.substr(0, node.Text.find(" : ")))) : QString();
    auto* item = new QTreeWidgetItem(
        parent, {hasValue ? label + " : " + FromModel(anchor.Value) : WithoutTags(FromModel(node.Text))});
    item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(&node));
    // Selecting here happens during a refresh, so currentItemChanged does not send it back to the
    // model.
    if (&node == Model<TItemTree>("Param").Selected) tree_->setCurrentItem(item);
    for (auto& child : node.Children)
        AddTreeNode(item, *child);
    // Expanded after the children exist, following the model node's Expanded.
    item->setExpanded(node.Expanded);
    if (!hasValue) return;
    QWidget* editor =
        anchor.Class.empty() ? ValueLink(item, label, anchor) : InPlaceEditor(node, label, anchor);
    // The text is cleared so it is not drawn beneath the item widget.
    item->setText(0, QString());
    tree_->setItemWidget(item, 0, editor);
}

// A value edited through the input box, at one click: drawn as a link. An empty value is a blank
// underline, so that there is still something to click.
QWidget* OptionsWindow::ValueLink(QTreeWidgetItem* item, const QString& label, const NodeAnchor& anchor) {
    const QString shown =
        anchor.Value.empty() ? "&nbsp;&nbsp;&nbsp;&nbsp;" : FromModel(anchor.Value).toHtmlEscaped();
    auto* value = new QLabel(label.toHtmlEscaped() + " : <a href=\"#\">" + shown + "</a>");
    value->setObjectName(QString("Param_") + FromModel(anchor.Href));
    connect(value, &QLabel::linkActivated, this, [this, item] { EditValue(item); });
    return value;
}

// Lists and numbers are edited in place.
QWidget* OptionsWindow::InPlaceEditor(TTreeNode& node, const QString& label, const NodeAnchor& anchor) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(label + " : "));
    // The class "LIST" gets a drop-down list; any other class gets a spin box.
    QWidget* editor = anchor.Class == "LIST" ? ListEditor(node, anchor) : SpinEditor(node, anchor);
    editor->setObjectName(QString("Param_") + FromModel(anchor.Href));
    layout->addWidget(editor);
    layout->addStretch();
    return row;
}

QWidget* OptionsWindow::ListEditor(TTreeNode& node, const NodeAnchor& anchor) {
    auto* box = new QComboBox;
    std::vector<std::string> choices;  // the model's own bytes, chosen by position
    for (size_t start = 0; start < anchor.Props.size();) {
        // Props is split at each "|" and empty pieces are skipped; e.g. "a||b|" gives {"a", "b"}.
        const size_t bar = std::min(anchor.Props.find('|', start), anchor.Props.size());
        if (bar > start) choices.push_back(anchor.Props.substr(start, bar - start));
        start = bar + 1;
    }
    for (const std::string& choice : choices)
        box->addItem(FromCaption(choice));
    const auto at = std::find(choices.begin(), choices.end(), anchor.Value);
    // A value that is none of the choices is appended and shown; choosing it later is ignored by
    // the range check below.
    ShowChoice(*box, at == choices.end() ? -1 : static_cast<int>(at - choices.begin()),
               FromModel(anchor.Value));
    connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, &node, choices](int index) {
        if (refreshing_ || index < 0 || static_cast<size_t>(index) >= choices.size()) return;
        dialog_.ChangeValue(node, choices[static_cast<size_t>(index)]);
        // The redraw is queued because it deletes this list while its signal is still running.
        LaterRefresh();
    });
    return box;
}

QWidget* OptionsWindow::SpinEditor(TTreeNode& node, const NodeAnchor& anchor) {
    auto* spin = new QSpinBox;
    // toInt gives 0 for text that is not a number; a larger stored value widens the 0..65535 range
    // and is flagged.
    ShowValue(*spin, FromModel(anchor.Value).toInt(), 0, kSpinMaximum, OutOfRange(0, kSpinMaximum));
    spin->setMinimumWidth(70);
    connect(spin, qOverload<int>(&QSpinBox::valueChanged), this,
            [this, &node](int value) { dialog_.ChangeValue(node, std::to_string(value)); });
    return spin;
}

void OptionsWindow::EditValue(QTreeWidgetItem* item) {
    TTreeNode* node = NodeOf(item);
    if (node == nullptr) return;
    // The click goes to the model, and the redraw is queued because it destroys the label or item
    // that was clicked.
    dialog_.ClickValue(*node);
    LaterRefresh();
}

}  // namespace webrill::ui::qt

#include "ui/qt/options_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/item_editor.h"
#include "ui/options_dialog.h"
#include "ui/qt/qt_services.h"

namespace webrill::ui::qt {

namespace {

constexpr int kSpinMaximum = 65535;
constexpr double kUnboundedMaximum = 2147483647.0;

QString WithoutTags(const std::string& text) {
    return FromModel(text).remove(QRegularExpression("<[^>]*>"));
}

TTreeNode* NodeOf(QTreeWidgetItem* item) {
    return item == nullptr ? nullptr : static_cast<TTreeNode*>(item->data(0, Qt::UserRole).value<void*>());
}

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
    setObjectName("frmOption");
    setWindowTitle(FromModel(form.Caption));
    sideBar_ = new QListWidget;
    sideBar_->setObjectName("SideBar");
    sideBar_->setFixedWidth(120);
    for (const SideBarEntry& entry : dialog_.Entries())
        sideBar_->addItem(FromModel(entry.Caption));
    title_ = new QLabel;
    title_->setObjectName("lblTitle");
    QFont titleFont("Arial");
    titleFont.setPixelSize(19);
    title_->setFont(titleFont);
    title_->setFixedHeight(28);
    pages_ = new QStackedWidget;
    pages_->setObjectName("nb");
    for (QWidget* page : {GeneralPage(), FilterPage(), ItemPage(), FormatPage(), ResponsePage()})
        pages_->addWidget(page);
    auto* settings = new QVBoxLayout;
    settings->addWidget(title_);
    settings->addWidget(pages_, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(sideBar_);
    body->addLayout(settings, 1);
    auto* buttons = new QHBoxLayout;
    auto* ok = static_cast<QPushButton*>(Button("btnOK", "OK"));
    auto* cancel = static_cast<QPushButton*>(Button("btnCancel", "Cancel"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    cancel->setDefault(true);
    cancel->setFocus();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    connect(sideBar_, &QListWidget::currentRowChanged, this, [this](int row) { ShowEntry(row); });
    resize(form.Width, form.Height);
    move(form.Left, form.Top);
    Refresh();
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
    if (row < 0 || row >= EntryCount()) return;
    const SideBarEntry& entry = dialog_.Entries()[static_cast<size_t>(row)];
    dialog_.SelectEntry(entry.Group * 10 + entry.Entry);
    if (sideBar_->currentRow() != row) sideBar_->setCurrentRow(row);
    pages_->setCurrentIndex(row);
    title_->setText(FromModel(Model<TLabel>("lblTitle").Caption));
}

void OptionsWindow::done(int result) {
    TControl& form = dialog_.FormControl();
    form.Left = x();
    form.Top = y();
    form.Width = width();
    form.Height = height();
    dialog_.Command(result == QDialog::Accepted ? "btnOK" : "btnCancel");
    QDialog::done(result);
}

void OptionsWindow::Run(const char* command) {
    dialog_.Command(command);
    LaterRefresh();
}

void OptionsWindow::LaterRefresh() {
    // Drawn again once the signal that got here has returned: its sender may be among the widgets.
    QMetaObject::invokeMethod(
        this, [this] { Refresh(); }, Qt::QueuedConnection);
}

QWidget* OptionsWindow::Label(const char* name) {
    auto* label = new QLabel(FromModel(Model<TControl>(name).Caption));
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

QWidget* OptionsWindow::Button(const char* name, const QString& fallbackText) {
    TControl& model = Model<TControl>(name);
    auto* button = new QPushButton(model.Caption.empty() ? fallbackText : FromModel(model.Caption));
    button->setObjectName(name);
    button->setToolTip(FromModel(model.Hint));
    if (std::string_view(name) != "btnOK" && std::string_view(name) != "btnCancel")
        connect(button, &QPushButton::clicked, this, [this, name] { Run(name); });
    return button;
}

QWidget* OptionsWindow::CheckBox(const char* name) {
    auto& model = Model<TCheckBox>(name);
    auto* box = new QCheckBox(FromModel(model.Caption));
    box->setObjectName(name);
    box->setChecked(model.Checked);
    connect(box, &QCheckBox::toggled, this, [&model](bool checked) { model.Checked = checked; });
    return box;
}

QWidget* OptionsWindow::LineEdit(const char* name) {
    auto& model = Model<TEdit>(name);
    auto* edit = new QLineEdit(FromModel(model.Text));
    edit->setObjectName(name);
    connect(edit, &QLineEdit::textChanged, this,
            [&model](const QString& text) { model.Text = ToModel(text); });
    return edit;
}

QWidget* OptionsWindow::SpinEdit(const char* name) {
    auto& model = Model<TSpinEdit>(name);
    const bool bounded = model.MinValue != 0 || model.MaxValue != 0;
    if (model.Hexadecimal) {
        auto* spin = new QSpinBox;
        spin->setObjectName(name);
        spin->setDisplayIntegerBase(16);
        spin->setPrefix("0x");
        spin->setRange(static_cast<int>(model.MinValue), static_cast<int>(model.MaxValue));
        spin->setValue(static_cast<int>(model.Value));
        connect(spin, qOverload<int>(&QSpinBox::valueChanged), this,
                [&model](int value) { model.Value = value; });
        return spin;
    }
    auto* spin = new QDoubleSpinBox;
    spin->setObjectName(name);
    spin->setDecimals(0);
    spin->setRange(bounded ? model.MinValue : 0, bounded ? model.MaxValue : kUnboundedMaximum);
    spin->setValue(model.Value);
    connect(spin, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            [&model](double value) { model.Value = value; });
    return spin;
}

QWidget* OptionsWindow::ComboBox(const char* name) {
    auto& model = Model<TComboBox>(name);
    auto* box = new QComboBox;
    box->setObjectName(name);
    for (const std::string& item : model.Items)
        box->addItem(FromModel(item));
    box->setCurrentIndex(model.ItemIndex);
    connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, &model, name](int index) {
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
    auto* edit = static_cast<QLineEdit*>(LineEdit(name));
    auto* browse = new QPushButton("...");
    browse->setObjectName(QString(name) + "Browse");
    browse->setFixedWidth(28);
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
    filters_ = new QTableWidget(0, 4);
    filters_->setObjectName("Filters");
    filters_->setHorizontalHeaderLabels({"Situation", "Type", "Expression", "Action"});
    filters_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    filters_->verticalHeader()->setDefaultSectionSize(18);
    filters_->verticalHeader()->hide();
    connect(filters_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (refreshing_) return;
        Model<TFilterGrid>("Filters").Rows.at(static_cast<size_t>(row))[static_cast<size_t>(column)] =
            ToModel(filters_->item(row, column)->text());
    });
    connect(filters_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (refreshing_) return;
        Model<TFilterGrid>("Filters").CurrentRow = row;
        Run("Filters");
    });
    auto* buttons = new QHBoxLayout;
    for (auto [name, text] : {std::pair{"btnAddFilter", "Add item"}, {"btnDelFilter", "Delete item"}})
        buttons->addWidget(Button(name, text));
    buttons->addStretch();
    buttons->addWidget(Button("btnFilterOpen", "Load..."));
    buttons->addWidget(Button("btnFilterSave", "Save..."));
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
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (refreshing_) return;
        dialog_.SelectNode(NodeOf(item));
        RefreshButtons();
    });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { EditValue(item); });
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        TTreeNode* selected = NodeOf(tree_->currentItem());
        const bool isItem =
            selected != nullptr && selected->Parent != nullptr && selected->Parent->Parent == nullptr;
        QMenu menu(this);
        menu.addAction(FromModel(dialog_.Text("pmAdd")), [this] { Run("pmAdd"); });
        menu.addAction(FromModel(dialog_.Text("pmChange")), [this] { Run("pmChange"); })->setEnabled(isItem);
        menu.addSeparator();
        menu.addAction(FromModel(dialog_.Text("pmDelete")), [this] { Run("pmDelete"); })->setEnabled(isItem);
        menu.addSeparator();
        menu.addAction(FromModel(dialog_.Text("pmClear")), [this] { Run("pmClear"); })
            ->setEnabled(Model<TItemTree>("Param").Root != nullptr);
        menu.exec(tree_->viewport()->mapToGlobal(at));
    });
    auto* buttons = new QHBoxLayout;
    for (auto [name, text] : {std::pair{"btnAdd", "Add item"}, {"btnDel", "Delete item"}})
        buttons->addWidget(Button(name, text));
    buttons->addStretch();
    buttons->addWidget(Button("btnOpen", "Load..."));
    buttons->addWidget(Button("btnSave", "Save..."));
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
    memo->setPlainText(text.join('\n'));
    connect(memo, &QPlainTextEdit::textChanged, this, [memo, &lines] {
        lines.Lines.clear();
        for (const QString& line : memo->toPlainText().split('\n'))
            lines.Lines.push_back(ToModel(line));
    });
    responsePages_ = new QStackedWidget;
    responsePages_->setObjectName("nbResp");
    responsePages_->addWidget(Column({Label("lblHTMLResp"), memo}));
    responsePages_->addWidget(Column({Label("lblHTMLFile"), FileRow("edtHTMLFile", false)}));
    responsePages_->addWidget(Column({Label("lblHTMLFolder"), FileRow("edtHTMLFolder", true)}));
    return Column({Label("lblResp"), ComboBox("comboRespType"), ComboBox("comboContType"), responsePages_});
}

void OptionsWindow::Refresh() {
    refreshing_ = true;
    RefreshButtons();
    RefreshFilters();
    RefreshTree();
    refreshing_ = false;
}

void OptionsWindow::RefreshButtons() {
    for (const char* name : {"btnAddFilter", "btnDelFilter", "btnFilterOpen", "btnFilterSave", "btnAdd",
                             "btnDel", "btnOpen", "btnSave", "comboContType"}) {
        if (auto* widget = findChild<QWidget*>(name)) widget->setEnabled(Model<TControl>(name).Enabled);
    }
    const auto& responses = Model<TPageBook>("nbResp");
    responsePages_->setVisible(responses.Visible);
    if (responses.Visible) responsePages_->setCurrentIndex(std::stoi(responses.ActivePage));
}

void OptionsWindow::RefreshFilters() {
    const auto& grid = Model<TFilterGrid>("Filters");
    filters_->setRowCount(static_cast<int>(grid.Rows.size()));
    for (int row = 0; row < filters_->rowCount(); ++row) {
        for (int column = 0; column < 4; ++column) {
            const std::string& cell = grid.Rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
            const auto choices = dialog_.FilterChoices(static_cast<size_t>(column));
            if (choices.empty()) {
                filters_->setItem(row, column, new QTableWidgetItem(FromModel(cell)));
                continue;
            }
            auto* box = new QComboBox;
            box->setObjectName(QString("Filters_%1_%2").arg(row).arg(column));
            for (const std::string& choice : choices)
                box->addItem(FromModel(choice));
            box->setCurrentText(FromModel(cell));
            connect(box, &QComboBox::currentTextChanged, this, [this, row, column](const QString& text) {
                if (refreshing_) return;
                Model<TFilterGrid>("Filters").Rows.at(static_cast<size_t>(row))[static_cast<size_t>(column)] =
                    ToModel(text);
            });
            filters_->setCellWidget(row, column, box);
        }
    }
    if (grid.CurrentRow >= 0) filters_->setCurrentCell(grid.CurrentRow, 2);
}

void OptionsWindow::RefreshTree() {
    tree_->clear();
    auto& model = Model<TItemTree>("Param");
    if (!model.Root) return;
    auto* root = new QTreeWidgetItem(tree_, {WithoutTags(model.Root->Text)});
    root->setData(0, Qt::UserRole, QVariant::fromValue<void*>(model.Root.get()));
    QFont bold = root->font(0);
    bold.setBold(true);
    root->setFont(0, bold);
    for (auto& item : model.Root->Children)
        AddTreeNode(root, *item);
    root->setExpanded(true);
}

void OptionsWindow::AddTreeNode(QTreeWidgetItem* parent, TTreeNode& node) {
    auto* item = new QTreeWidgetItem(parent, {WithoutTags(node.Text)});
    item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(&node));
    if (&node == Model<TItemTree>("Param").Selected) tree_->setCurrentItem(item);
    for (auto& child : node.Children)
        AddTreeNode(item, *child);
    item->setExpanded(node.Expanded);
    NodeAnchor anchor;
    if (!dialog_.NodeValue(node.Text, anchor) || anchor.Class.empty()) return;
    // Lists and numbers are edited in place, as in the tree of the original control.
    const QString label = WithoutTags(node.Text).section(" : ", 0, 0) + " : ";
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(label));
    QWidget* editor = nullptr;
    if (anchor.Class == "LIST") {
        auto* box = new QComboBox;
        box->addItems(FromModel(anchor.Props).split('|', Qt::SkipEmptyParts));
        box->setCurrentText(FromModel(anchor.Value));
        box->setFixedWidth(anchor.Href == "parsertype" ? 190 : 140);
        connect(box, &QComboBox::currentTextChanged, this, [this, &node](const QString& text) {
            if (refreshing_) return;
            dialog_.ChangeValue(node, ToModel(text));
            LaterRefresh();
        });
        editor = box;
    } else {
        auto* spin = new QSpinBox;
        spin->setRange(0, kSpinMaximum);
        spin->setValue(FromModel(anchor.Value).toInt());
        spin->setFixedWidth(70);
        connect(spin, qOverload<int>(&QSpinBox::valueChanged), this,
                [this, &node](int value) { dialog_.ChangeValue(node, std::to_string(value)); });
        editor = spin;
    }
    editor->setObjectName(QString("Param_") + FromModel(anchor.Href));
    layout->addWidget(editor);
    layout->addStretch();
    item->setText(0, QString());
    tree_->setItemWidget(item, 0, row);
}

void OptionsWindow::EditValue(QTreeWidgetItem* item) {
    TTreeNode* node = NodeOf(item);
    if (node == nullptr) return;
    dialog_.ClickValue(*node);
    LaterRefresh();
}

}  // namespace webrill::ui::qt

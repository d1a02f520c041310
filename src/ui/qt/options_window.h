#pragma once

#include <QDialog>

#include "ui/front_end.h"

class QKeyEvent;
class QLabel;
class QListWidget;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace webrill::ui::qt {

// The options dialog drawn from its model. Every widget carries the name of the control it shows;
// edits go into the model at once, clicks become the model's commands, and the widgets that a
// command may change are drawn again after it. A widget shows what the model holds, even a value
// its choices or bounds do not include.
class OptionsWindow : public QDialog {
  public:
    explicit OptionsWindow(IOptionsDialog& dialog);

    // Shows the side-bar entry's page (as a click on the entry does).
    void ShowEntry(int row);
    int EntryCount() const;

  protected:
    void done(int result) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* GeneralPage();
    QWidget* FilterPage();
    QWidget* ItemPage();
    QWidget* FormatPage();
    QWidget* ResponsePage();
    QWidget* SpinEdit(const char* name);
    QWidget* CheckBox(const char* name);
    QWidget* LineEdit(const char* name, bool path = false);
    QWidget* Label(const char* name);
    QWidget* Button(const char* name);
    QWidget* ComboBox(const char* name);
    QWidget* FileRow(const char* name, bool folder);
    // The tool tip of a spin box whose stored value is outside its bounds.
    QString OutOfRange(double minimum, double maximum) const;
    void Run(const char* command);
    void LaterRefresh();
    void Refresh();
    void RefreshButtons();
    void RefreshFilters();
    QWidget* FilterCell(int row, int column);
    bool FilterKey(QKeyEvent& key);
    void RefreshTree();
    void AddTreeNode(QTreeWidgetItem* parent, TTreeNode& node);
    QWidget* ValueLink(QTreeWidgetItem* item, const QString& label, const NodeAnchor& anchor);
    QWidget* InPlaceEditor(TTreeNode& node, const QString& label, const NodeAnchor& anchor);
    QWidget* ListEditor(TTreeNode& node, const NodeAnchor& anchor);
    QWidget* SpinEditor(TTreeNode& node, const NodeAnchor& anchor);
    void EditValue(QTreeWidgetItem* item);
    template <class T>
    T& Model(const char* name) {
        return static_cast<T&>(*dialog_.FindControl(name));
    }

    IOptionsDialog& dialog_;
    QListWidget* sideBar_ = nullptr;
    QLabel* title_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QStackedWidget* responsePages_ = nullptr;
    QTableWidget* filters_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    bool refreshing_ = false;
};

}  // namespace webrill::ui::qt

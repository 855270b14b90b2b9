#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QBoxLayout;
class QLineEdit;
class QListWidget;
class QWidget;

// One list of the settings dialog (local masks or remote paths) edited
// through its text box: a clicked row is copied into the box; Change, Add,
// Delete (after the question) and the two moves act on the list. A text
// holding a line break cannot become a row: the list file holds one row a line.
class TListEditor : public QObject {
 public:
  // The object names of the controls, which the translation keys are made of.
  struct TNames {
    const char* List;
    const char* Box;
    const char* Change;
    const char* Add;
    const char* Delete;
    const char* MoveUp;
    const char* MoveDown;
  };
  struct TControls {
    QListWidget* List;
    QLineEdit* Box;
    QAbstractButton* Change;
    QAbstractButton* Add;
    QAbstractButton* Delete;
    QAbstractButton* MoveUp;
    QAbstractButton* MoveDown;
  };
  struct TBehaviour {
    bool AddEmptiesBox = false;
    bool DeleteCopiesNextRow = false;
    // Asks whether the selected row is to be deleted.
    std::function<bool()> ConfirmDelete;
  };

  // Makes the list, its box and its buttons on the parent.
  TListEditor(QWidget* parent, const TNames& names, TBehaviour behaviour);

  const TControls& Controls() const { return c_; }
  // The two moves one above the other, and Change, Add and Delete in a row,
  // for the tab's layout.
  QBoxLayout* MoveColumn() const;
  QBoxLayout* EditRow() const;

  void SetRows(const std::vector<std::string>& rows);
  std::vector<std::string> Rows() const;
  // Change, Add and Delete enabled as the box and the selection allow.
  void RefreshButtons();

 private:
  void RowClicked();
  void ChangeClicked();
  void AddClicked();
  void DeleteClicked();
  void Move(int offset);
  bool BoxHoldsARow() const;

  TControls c_;
  TBehaviour behaviour_;
};

// What a screen reader is told of each control: every field, list and combo box of
// every dialog has a name, the one its label or group box gives it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "AppFixture.h"
#include "framework/face/CDialog.h"
#include "framework/face/MessageBoxBuilder.h"
#include "res/resource.h"

namespace {

std::string NameOf(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name).toStdString() : std::string();
}

// The names of a dialog's fields, by control ID.
std::map<int, std::string> FieldNames(UINT templateId) {
    CDialog dialog(templateId);
    EXPECT_TRUE(dialog.Create());
    std::map<int, std::string> names;
    for (QWidget* child : dialog.Widget()->findChildren<QWidget*>()) {
        if (!qobject_cast<QLineEdit*>(child) && !qobject_cast<QListView*>(child) &&
            !qobject_cast<QComboBox*>(child))
            continue;
        const QString object = child->objectName();
        if (!object.startsWith("id_")) continue;
        names[object.mid(3).toInt()] = NameOf(child);
    }
    return names;
}

struct NamesCase {
    const char* label;
    UINT templateId;
    std::map<int, std::string> names;
};

void PrintTo(const NamesCase& c, std::ostream* os) {
    *os << c.label;
}

class AccessibleNames : public AppFixture, public ::testing::WithParamInterface<NamesCase> {};

}  // namespace

TEST_P(AccessibleNames, EveryFieldIsNamedByItsLabelOrGroup) {
    EXPECT_EQ(FieldNames(GetParam().templateId), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, AccessibleNames,
    ::testing::Values(
        NamesCase{"Account",
                  IDD_ACCOUNT,
                  {{IDC_ACCOUNT_USER, "User Name"},
                   {IDC_ACCOUNT_FULLNAME, "Full Name"},
                   {IDC_ACCOUNT_DESCRIPTION, "Description"},
                   {IDC_ACCOUNT_PASSWORD, "Password"},
                   {IDC_ACCOUNT_CONFIRM, "Confirm"},
                   {IDC_ACCOUNT_HOME, "Home Path"}}},
        NamesCase{"UserDetails",
                  IDD_USER_DETAILS,
                  {{IDC_DETAILS_HOME, "Home directory"},
                   {IDC_DETAILS_TEMPLATE, "Same as"},
                   {IDC_ENV_LIST, "Environment"}}},
        NamesCase{"Variable", IDD_ENV_VAR, {{IDC_ENV_NAME, "Name:"}, {IDC_ENV_VALUE, "Value:"}}},
        NamesCase{"ByName", IDD_ADD_BY_NAME, {{IDC_BYNAME_USER, "User Name"}}},
        NamesCase{"PickList", IDD_PICK_USER, {{IDC_ACCOUNT_LIST, "Existing users not on ZEP"}}},
        NamesCase{"Options",
                  IDD_OPTIONS,
                  {{IDC_OPTIONS_NAME_DISPLAY, "Name Display"},
                   {IDC_OPTIONS_DOMAIN, "Authentication Domain"}}}),
    [](const auto& info) { return info.param.label; });

TEST_F(AppFixture, TheMainListIsNamedByItsGroupBox) {
    std::map<int, std::string> names = FieldNames(IDD_ZEPADMIN_DIALOG);
    ASSERT_EQ(names.count(IDC_USERLIST), 1u);
    EXPECT_FALSE(names[IDC_USERLIST].empty());
}

TEST_F(AppFixture, AMessageBoxTellsItsKindAndItsText) {
    std::unique_ptr<QMessageBox> box = AfxBuildMessageBox(nullptr, "The user could not be added.",
                                                          "ZEP Administrator", MB_OK | MB_ICONHAND);
    EXPECT_EQ(box->accessibleName().toStdString(), "ZEP Administrator - Error");
    // The text is its label's alone: a screen reader reads the label with the box.
    EXPECT_EQ(box->accessibleDescription().toStdString(), "");
    bool textLabelled = false;
    for (QLabel* label : box->findChildren<QLabel*>())
        textLabelled = textLabelled || label->text() == "The user could not be added.";
    EXPECT_TRUE(textLabelled);
    bool pictureNamed = false;
    for (QLabel* label : box->findChildren<QLabel*>())
        pictureNamed =
            pictureNamed || (!label->pixmap().isNull() && label->accessibleName() == "Error");
    EXPECT_TRUE(pictureNamed);
}

// The toolkit of this platform names a combo box by its choice; a person must hear
// what the box is for, and its choice as its value.
TEST_F(AppFixture, AComboBoxWithAChoiceKeepsItsNameAndTellsItsLabel) {
    // Options' box has its choices from the start; the template box gets them later.
    for (auto [templateId, comboId, name] :
         {std::tuple{IDD_OPTIONS, IDC_OPTIONS_NAME_DISPLAY, "Name Display"},
          std::tuple{IDD_USER_DETAILS, IDC_DETAILS_TEMPLATE, "Same as"}}) {
        SCOPED_TRACE(name);
        CDialog dialog(templateId);
        ASSERT_TRUE(dialog.Create());
        auto* box = qobject_cast<QComboBox*>(
            dialog.Widget()->findChild<QWidget*>(QString("id_%1").arg(static_cast<int>(comboId))));
        ASSERT_NE(box, nullptr);
        if (box->count() > 1) box->setCurrentIndex(1);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::ComboBox);
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), name);
        EXPECT_EQ(accessible->text(QAccessible::Value), box->currentText());
        const auto labels = accessible->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front().first->text(QAccessible::Name).toStdString(), name);
        EXPECT_EQ(accessible->childCount(), 1);  // the drop-down list
    }
}

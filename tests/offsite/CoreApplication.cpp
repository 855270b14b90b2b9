#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

// rclone's remote control is reached through Qt's network, whose event loops
// need the process's application object, as the program's own mains make.
class TCoreApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "offsite_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt does not allow one to outlive main().
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
  }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TCoreApplicationEnvironment);

}  // namespace

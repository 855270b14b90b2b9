/*
 * Tests tLangStrings, a store of key=value lines: lookups ignore the key's case and take the first
 * matching line, and a line without '=' or a key that only partly matches gives an empty string.
 */
#include <gtest/gtest.h>

#include "i18n/LangStrings.h"

TEST(LangStrings, LooksKeysUpWithoutRegardToCaseAndTheFirstLineWins) {
  const tLangStrings strings({"LANGUAGE=ENG", "Form2.InfoText[1]=The periods overlap!", "FORM2.INFOTEXT[1]=second",
                              "no equals sign", "Form1.Label1.Caption=a=b", "Form1.Label2.Caption=Two^Mlines"});
  EXPECT_EQ(strings.LookUp("form2.infotext[1]"), "The periods overlap!");
  EXPECT_EQ(strings.LookUp("Form1.Label1.Caption"), "a=b");
  EXPECT_EQ(strings.LookUp("Form1.Label2.Caption"), "Two\rlines");
  EXPECT_EQ(strings.LookUp("no equals sign"), "");
  EXPECT_EQ(strings.LookUp("Form2.InfoText"), "");
}

TEST(LangStrings, StoresLineBreaksAsCaretMAndAnEmptyValueRemovesTheKey) {
  tLangStrings strings({"a=1", "B=2"});
  // Store rewrites the existing B=2 line in its place under the new key's case, turns both CRLF
  // and a lone CR into ^M, and appends a key it has not seen, such as c.
  strings.Store("b", "two\r\nlines\rhere");
  strings.Store("c", "3");
  EXPECT_EQ(strings.Lines(), (std::vector<std::string>{"a=1", "b=two^Mlines^Mhere", "c=3"}));
  EXPECT_EQ(strings.LookUp("B"), "two\rlines\rhere");
  strings.Store("A", "");
  strings.Store("missing", "");
  EXPECT_EQ(strings.Lines(), (std::vector<std::string>{"b=two^Mlines^Mhere", "c=3"}));
}

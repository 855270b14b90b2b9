#pragma once

#include <cstddef>
#include <string>

// Clears memory that held a secret in a way the compiler may not leave out.
void WipeBytes(void* data, std::size_t size);
// Clears the text and leaves it empty.
void WipeText(std::string& text);

// Keeps the process from leaving a core file, or being read by a debugger of
// the same user, while a secret is in its memory. Once set, this stays for the
// process's life: a secret's copies in freed memory outlive any clearing.
void KeepSecretsOutOfCoreFiles();

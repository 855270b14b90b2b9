// Stands in for libcrypto in a test: it offers none of its calls.
int BrokenCryptoHasNoCalls() { return 0; }

// Holds one function that takes nothing and returns 0.
int tv_pch_anchor() { return 0; }

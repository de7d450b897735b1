// Keeps the library non-empty until the first module lands.
namespace varnek::modules { int anchor = 0; }

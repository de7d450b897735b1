// Keeps the library non-empty until the first screen lands.
namespace varnek::ui { int anchor = 0; }

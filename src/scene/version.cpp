// The game library's anchor until the scene wiring lands here.
namespace brevora { const char* Version() { return "0.1.0"; } }

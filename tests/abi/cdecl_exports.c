/* The twelve export names with the C calling convention: on i386 each returns with a plain "ret",
   which the export check must refuse. */
#define EXPORT(name)         \
    int name(void* record) { \
        return record != 0;  \
    }
int GetPluginIntfVersion(void) {
    return 4;
}
EXPORT(GetAppMinVersion)
EXPORT(GetModuleDescription)
EXPORT(GetModuleType)
EXPORT(GetCustomCommands)
EXPORT(GetLogEx)
EXPORT(ShowOptionsDialog)
EXPORT(ExecutePluginCommand)
EXPORT(GetData)
EXPORT(GetEvents)
EXPORT(ProcessData)
EXPORT(MultiThreadSupport)

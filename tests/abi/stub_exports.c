/* A library with the twelve export names and nothing behind them, built twice: with the C calling
   convention on i386, where each returns with a plain "ret" that the export check must refuse; and
   answering STUB_INTERFACE_VERSION (not the 4 of the contract) for webrill-host to refuse. */
#ifndef STUB_INTERFACE_VERSION
#define STUB_INTERFACE_VERSION 4
#endif
#define EXPORT(name)         \
    int name(void* record) { \
        return record != 0;  \
    }
int GetPluginIntfVersion(void) {
    return STUB_INTERFACE_VERSION;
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

/*
 * Builds a web client by passing the owning plug-in and the call record to the per-client base.
 */
#include "engine/webrill_client.h"

#include "engine/plugin_dm.h"

namespace webrill::engine {

TWebrillClient::TWebrillClient(TaPlugin& owner, const TPluginCallRec& rec)
    : TCustomParserClient(owner, rec) {}

}  // namespace webrill::engine

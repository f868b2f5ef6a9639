// The script the host injects into the page at document start. The host writes the per-run key and
// the name of its message handler over the two placeholders below.
import { installBridge } from "./hostBridge";

installBridge("@QUIROVANA_CALL_KEY@", "@QUIROVANA_MESSAGE_HANDLER@");

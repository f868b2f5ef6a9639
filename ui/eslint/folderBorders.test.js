// @vitest-environment node
import { RuleTester } from "eslint";
import { describe, it } from "vitest";
import { fileURLToPath } from "node:url";
import tseslint from "typescript-eslint";
import folderBorders from "./folderBorders.js";

RuleTester.describe = describe;
RuleTester.it = it;
RuleTester.itOnly = it.only;

const src = (file) => fileURLToPath(new URL(`../src/${file}`, import.meta.url));
const tester = new RuleTester({ languageOptions: { parser: tseslint.parser } });
const ok = (file, code) => ({ filename: src(file), code });
const bad = (file, code, messageId) => ({ filename: src(file), code, errors: [{ messageId }] });

tester.run("folder-borders", folderBorders.rules["folder-borders"], {
  valid: [
    ok("app/App.tsx", 'import X from "../views/team/TeamView"; import("../bridge/window");'),
    ok("main.tsx", 'import App from "./app/App"; import "./theme/fonts.css";'),
    ok("views/cash/report/ReportForm.tsx", 'import M from "../ModalFrame"; import { x } from "../../../common/money";'),
    ok("views/team/TeamView.test.tsx", 'import { installFakeBridge } from "../../test/fakeBridge";'),
    ok("common/avatar/avatars.ts", 'import a from "../../assets/avatars/a.png"; import { b } from "../money";'),
    ok("common/fileDialogs.ts", 'import { save } from "../bridge/dialog";'),
    ok("test/records.ts", 'import type { User } from "../common/types";'),
    ok("views/agenda/AgendaView.tsx", 'import { useState } from "react";'),
  ],
  invalid: [
    bad("views/agenda/commissionSplit.ts", 'import { r } from "../team/commissionOverrides";', "crossed"),
    bad("views/cash/report/useCashReport.ts", 'import { w } from "../../../app/pageDialogs";', "crossed"),
    bad("common/fileDialogs.ts", 'import { w } from "../app/pageDialogs";', "crossed"),
    bad("views/settings/SettingsView.tsx", 'import { invoke } from "../../bridge/core";', "crossed"),
    bad("common/useFormSubmit.test.tsx", 'import V from "../views/clients/ClientsView";', "crossed"),
    bad("bridge/core.ts", 'export { x } from "../common/money";', "crossed"),
    bad("login/ProfileGrid.tsx", 'import type { UsersLoad } from "../app/sessionState";', "crossed"),
    bad("views/cash/cashRules.ts", 'import { setZone } from "../../test/timeZone";', "testOnly"),
    bad("views/clients/ClientsView.test.tsx", 'vi.mock("../agenda/AgendaView", () => ({}));', "crossed"),
    bad("widgets/Clock.tsx", 'import { tick } from "./tick";', "unknown"),
  ],
});

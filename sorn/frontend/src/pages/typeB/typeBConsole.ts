// The Type-B page's state and actions: socket sender, DOM click, results,
// debug log, and the workflow card's state. Views read it and re-render
// when it asks.
import {
  readParseResult,
  readTargetAttachedEvent,
  readTargetDestroyedEvent,
  readWorkflowProgressEvent,
  readWsRegistryUpdatedEvent,
  type AttachedTargetInfo,
  type ClickElementResult,
  type ParseResult,
  type UnifiedWsRegistryEntry,
} from '../../services/models';
import type { EventHandle, NativeInterop } from '../../services/nativeInterop';
import { KEPT_RESULTS, prependCapped } from '../keptResults';
import { CHECK_EXPRESSION, DETAILS_EXPRESSION } from './checkJs';
import { appendLine, jsonText, logLine, show } from './debugLog';
import { chooseClickTarget, chooseSocket, firstEight, shortTargetId } from './targetNames';
import { WorkflowCardState } from './workflowCardState';
import { fixed } from './workflowView';

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));
const errorStack = (error: unknown) => (error instanceof Error ? (error.stack ?? '') : '');

const socketName = (ws: UnifiedWsRegistryEntry) => `target=${shortTargetId(ws.targetId)}, reqId=${firstEight(ws.requestId)}...`;

export class TypeBConsole {
  parseResults: ParseResult[] = [];
  httpCount = 0;
  wsCount = 0;
  isConnected = false;
  cdpPort: number | undefined;
  wsRegistry: UnifiedWsRegistryEntry[] = [];
  selectedWs: UnifiedWsRegistryEntry | undefined;
  messageToSend = '';
  isRefreshingRegistry = false;
  isSending = false;
  sendResultMessage = '';
  sendResultSuccess = false;
  attachedTargets: AttachedTargetInfo[] = [];
  selectedClickTargetId = '';
  clickSelector = '#clickTestBtn';
  isRefreshingTargets = false;
  isClicking = false;
  clickResultMessage = '';
  clickResultSuccess = false;
  lastClickResult: ClickElementResult | undefined;
  debugLogs: string[] = [];
  readonly workflow: WorkflowCardState;

  private handles: EventHandle[] = [];
  // Set when the page is left: from then on no action calls the core, and
  // work still under way stops at its next step.
  private disposed = false;
  private readonly rerender: () => void;

  constructor(
    private readonly interop: NativeInterop,
    rerender: () => void,
    private readonly now: () => Date = () => new Date(),
  ) {
    this.rerender = () => {
      if (!this.disposed) rerender();
    };
    this.workflow = new WorkflowCardState(interop, (text) => this.addLog(text), this.rerender, () => !this.disposed);
  }

  addLog(text: string) {
    this.debugLogs = appendLine(this.debugLogs, logLine(this.now(), text));
    this.rerender();
  }

  // Tells `onStrategySet` once the strategy answered (the option panel waits for it).
  async start(onStrategySet: () => void) {
    this.addLog('StrategyTypeB start sequence began');
    await this.interop.setParseStrategy('type_b');
    if (this.disposed) return;
    this.addLog('Strategy set to type_b');
    onStrategySet();
    const status = await this.interop.getConnectionStatus();
    if (this.disposed) return;
    this.isConnected = status.connected;
    this.cdpPort = status.cdpPort;
    this.addLog(`Connection status: ${show(status.connected)}, port: ${show(status.cdpPort)}`);
    if (this.isConnected) {
      await this.refreshWsRegistry();
      await this.refreshTargets();
    }
    const subscriptions: [string, (handle: NativeInterop) => Promise<EventHandle>][] = [
      ['parse_result', (i) => i.listenEvent('parse_result', readParseResult, (r) => this.onParseResult(r))],
      ['ws:registry_updated', (i) => i.listenEvent('ws:registry_updated', readWsRegistryUpdatedEvent, (e) => void this.onWsRegistryUpdated(e))],
      ['target:attached', (i) => i.listenEvent('target:attached', readTargetAttachedEvent, (e) => void this.onTargetAttached(e))],
      ['target:destroyed', (i) => i.listenEvent('target:destroyed', readTargetDestroyedEvent, (e) => void this.onTargetDestroyed(e))],
      ['workflow:progress', (i) => i.listenEvent('workflow:progress', readWorkflowProgressEvent, (e) => this.workflow.onProgress(e))],
    ];
    for (const [, subscribe] of subscriptions) {
      if (this.disposed) return;
      const handle = await subscribe(this.interop);
      // Left while subscribing: no subscription outlives the page.
      if (this.disposed) {
        await handle.dispose();
        return;
      }
      this.handles.push(handle);
    }
    this.addLog('Event listeners registered (parse_result, ws:registry_updated, target:attached, target:destroyed, workflow:progress)');
  }

  // In subscription order, each only if made.
  async dispose() {
    this.disposed = true;
    const handles = this.handles;
    this.handles = [];
    for (const handle of handles) await handle.dispose();
  }

  async refreshWsRegistry() {
    if (this.disposed) return;
    this.addLog('★★ RefreshWsRegistry started (unified - all targets)');
    this.isRefreshingRegistry = true;
    this.sendResultMessage = '';
    this.rerender();
    try {
      this.addLog('Calling NativeInterop.GetAllWsRegistry()...');
      const result = await this.interop.getAllWsRegistry();
      if (this.disposed) return;
      this.addLog(`★★ GetAllWsRegistry RESULT: count=${result.count}, entries.Count=${result.entries?.length ?? 0}`);
      if (!result.entries) this.addLog('WARNING: result.Entries is NULL');
      this.wsRegistry = result.entries ?? [];
      this.addLog(`_wsRegistry now has ${this.wsRegistry.length} entries (from all targets)`);
      for (const e of this.wsRegistry) {
        this.addLog(` ► WS Entry: ${socketName(e)}, pattern=${e.patternName}, state=${e.readyStateText}`);
      }
      if (this.wsRegistry.length === 0) this.addLog(' (No WebSocket entries in any target)');
      const choice = chooseSocket(this.wsRegistry, this.selectedWs);
      this.selectedWs = choice.entry;
      if (choice.why === 'kept') this.addLog(`Keeping current selection: target=${shortTargetId(choice.entry!.targetId)}`);
      else if (choice.why === 'open') this.addLog(`Auto-selected WS (OPEN): ${socketName(choice.entry!)}`);
      else if (choice.why === 'first') this.addLog(`Auto-selected WS (first): target=${shortTargetId(choice.entry!.targetId)}`);
      else this.addLog('No WS entries to select');
    } catch (error) {
      if (this.disposed) return;
      this.addLog(`ERROR RefreshWsRegistry: ${errorText(error)}`);
      this.addLog(` StackTrace: ${errorStack(error)}`);
      await this.interop.log('error', `Failed to get WS registry: ${errorText(error)}`).catch(() => {});
      this.sendResultMessage = `Failed to get registry: ${errorText(error)}`;
      this.sendResultSuccess = false;
    } finally {
      this.isRefreshingRegistry = false;
      this.addLog('RefreshWsRegistry finished');
      this.rerender();
    }
  }

  selectWs(entry: UnifiedWsRegistryEntry) {
    if (this.disposed) return;
    this.addLog(`SelectWsInstance: ${socketName(entry)}`);
    this.selectedWs = entry;
    this.sendResultMessage = '';
    this.rerender();
  }

  async sendMessage() {
    if (this.disposed) return;
    const ws = this.selectedWs;
    const message = this.messageToSend;
    this.addLog(`SendMessage: selectedWs=${ws ? socketName(ws) : 'null'}, msgLen=${message.length}`);
    if (!ws || message.trim() === '') {
      this.addLog('SendMessage: validation failed - no WS selected or empty message');
      return;
    }
    this.isSending = true;
    this.sendResultMessage = '';
    this.rerender();
    this.addLog(`Calling NativeInterop.SendWsMessage(targetId=${ws.targetId}, requestId=${ws.requestId})`);
    try {
      const reply = await this.interop.sendWsMessage(ws.targetId, ws.requestId, message.trim());
      this.addLog(`SendWsMessage result: success=${show(reply.success)}, error=${show(reply.error)}, pattern=${show(reply.pattern)}`);
      this.sendResultSuccess = reply.success;
      this.sendResultMessage = reply.success ? 'Message sent successfully' : `Failed: ${reply.error ?? 'Unknown error'}`;
    } catch (error) {
      this.addLog(`ERROR SendMessage: ${errorText(error)}`);
      this.sendResultMessage = `Error: ${errorText(error)}`;
      this.sendResultSuccess = false;
    } finally {
      this.isSending = false;
      this.rerender();
    }
  }

  async refreshTargets() {
    if (this.disposed) return;
    this.addLog('★ RefreshTargets started');
    this.isRefreshingTargets = true;
    this.clickResultMessage = '';
    this.rerender();
    try {
      const targets = await this.interop.getAllAttachedTargets();
      this.addLog(`GetAllAttachedTargets: ${targets.length} targets`);
      this.attachedTargets = targets;
      for (const t of targets) this.addLog(` ► Target: [${t.targetType}] ${shortTargetId(t.targetId)} - ${t.title}`);
      const choice = chooseClickTarget(targets, this.selectedClickTargetId);
      this.selectedClickTargetId = choice.id;
      if (choice.auto) this.addLog(`Auto-selected target: ${shortTargetId(choice.id)}`);
    } catch (error) {
      this.addLog(`ERROR RefreshTargets: ${errorText(error)}`);
      this.clickResultMessage = `Failed: ${errorText(error)}`;
      this.clickResultSuccess = false;
    } finally {
      this.isRefreshingTargets = false;
      this.rerender();
    }
  }

  async executeClick() {
    if (this.disposed) return;
    const targetId = this.selectedClickTargetId;
    const selector = this.clickSelector;
    this.addLog(`★ ExecuteClick: target=${firstEight(targetId)}..., selector=${selector}`);
    if (targetId.trim() === '' || selector.trim() === '') {
      this.addLog('ExecuteClick: validation failed');
      return;
    }
    this.isClicking = true;
    this.clickResultMessage = '';
    this.lastClickResult = undefined;
    this.rerender();
    try {
      const reply = await this.interop.clickElement(targetId, selector.trim());
      this.addLog(`ClickElement result: success=${show(reply.success)}, error=${show(reply.error)}, coords=(${show(reply.x)}, ${show(reply.y)})`);
      this.lastClickResult = reply;
      this.clickResultSuccess = reply.success;
      this.clickResultMessage = reply.success ? `Clicked at (${fixed(reply.x)}, ${fixed(reply.y)})` : (reply.error ?? 'Unknown error');
    } catch (error) {
      this.addLog(`ERROR ExecuteClick: ${errorText(error)}`);
      this.clickResultMessage = `Error: ${errorText(error)}`;
      this.clickResultSuccess = false;
    } finally {
      this.isClicking = false;
      this.rerender();
    }
  }

  onParseResult(result: ParseResult) {
    this.parseResults = prependCapped(this.parseResults, result, KEPT_RESULTS);
    if (result.parserType === 'http') this.httpCount++;
    else this.wsCount++;
    this.rerender();
  }

  async onWsRegistryUpdated(event: { targetId: string; requestId: string; patternName: string }) {
    if (this.disposed) return;
    this.addLog(`★ WsRegistryUpdated: target=${firstEight(event.targetId)}..., requestId=${event.requestId}, pattern=${event.patternName}`);
    if (!this.isConnected) return;
    this.addLog('Auto-refreshing WS registry due to update event (any target)...');
    try {
      await this.refreshWsRegistry();
    } catch (error) {
      this.addLog(`ERROR auto-refresh: ${errorText(error)}`);
    }
  }

  async onTargetAttached(event: { targetId: string; sessionId: string }) {
    if (this.disposed) return;
    this.addLog(`★ TargetAttached: target=${firstEight(event.targetId)}..., session=${firstEight(event.sessionId)}...`);
    await this.autoRefreshTargets('Auto-refreshing targets due to attach event...');
  }

  async onTargetDestroyed(event: { targetId: string }) {
    if (this.disposed) return;
    this.addLog(`★ TargetDestroyed: target=${firstEight(event.targetId)}...`);
    await this.autoRefreshTargets('Auto-refreshing targets due to destroy event...');
  }

  private async autoRefreshTargets(line: string) {
    if (!this.isConnected) return;
    this.addLog(line);
    try {
      await this.refreshTargets();
    } catch (error) {
      this.addLog(`ERROR auto-refresh targets: ${errorText(error)}`);
    }
  }

  async onConnectionChanged(connected: boolean, cdpPort: number | undefined) {
    if (this.disposed) return;
    this.addLog(`★ OnConnectionChanged: ${show(connected)}, port: ${show(cdpPort)}`);
    this.isConnected = connected;
    this.cdpPort = cdpPort;
    if (connected) {
      this.addLog('Connection TRUE - calling RefreshWsRegistry and RefreshTargets...');
      try {
        await this.refreshWsRegistry();
        await this.refreshTargets();
        this.addLog('RefreshWsRegistry and RefreshTargets completed');
      } catch (error) {
        this.addLog(`ERROR in OnConnectionChanged: ${errorText(error)}`);
      }
    } else {
      this.addLog('Connection FALSE - clearing state');
      this.wsRegistry = [];
      this.selectedWs = undefined;
      this.attachedTargets = [];
      this.selectedClickTargetId = '';
      this.cdpPort = undefined;
    }
    this.rerender();
  }

  async debugCheckJsRegistry() {
    if (this.disposed) return;
    this.addLog('=== DEBUG: Checking JS registry directly ===');
    const ws = this.selectedWs;
    if (!ws) {
      this.addLog('No WebSocket selected');
      return;
    }
    this.addLog(`Checking target: ${ws.targetId}`);
    try {
      this.addLog('Executing JS check script...');
      this.addLog(`JS Check Result: ${jsonText(await this.interop.evaluate(ws.targetId, CHECK_EXPRESSION))}`);
      if (this.disposed) return;
      this.addLog('Executing JS registry details script...');
      this.addLog(`Registry Details: ${jsonText(await this.interop.evaluate(ws.targetId, DETAILS_EXPRESSION))}`);
    } catch (error) {
      this.addLog(`ERROR DebugCheckJsRegistry: ${errorText(error)}`);
    }
  }

  clearResults() {
    this.parseResults = [];
    this.httpCount = 0;
    this.wsCount = 0;
    this.rerender();
  }

  clearDebugLogs() {
    this.debugLogs = [];
    this.rerender();
  }

  setMessage(text: string) {
    this.messageToSend = text;
    this.rerender();
  }

  setSelector(text: string) {
    this.clickSelector = text;
    this.rerender();
  }

  setClickTarget(id: string) {
    this.selectedClickTargetId = id;
    this.rerender();
  }
}

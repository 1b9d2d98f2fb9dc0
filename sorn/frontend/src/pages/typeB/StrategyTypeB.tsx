// The Type-B debug console: page sockets and a message sender, DOM click,
// the workflow card, the analysis results, statistics and a debug log.
import { useEffect, useMemo, useState } from 'preact/hooks';
import { useShell } from '../../shell/context';
import { pageOf } from '../../shell/settings';
import { AnalysisStrategyPage } from '../AnalysisStrategyPage';
import { DRAWN_RESULTS } from '../keptResults';
import { SHOWN_LOG_LINES } from './debugLog';
import { displayName, isOpen, sameSocket, shortTargetId } from './targetNames';
import { TypeBConsole } from './typeBConsole';
import { Outcome } from './Outcome';
import { WorkflowCard } from './WorkflowCard';
import { fixed } from './workflowView';
import type { ParseResult } from '../../services/models';

const CARD = 'bg-white dark:bg-gray-800 rounded-lg shadow p-4';
const HEAD = 'flex items-center justify-between mb-4';
const H3 = 'text-lg font-semibold text-gray-800 dark:text-white';
const LINK = 'text-sm text-blue-500 hover:text-blue-700 dark:text-blue-400 dark:hover:text-blue-300 disabled:opacity-50';
const NOT_CONNECTED = 'text-gray-500 dark:text-gray-400 text-sm text-center py-4';
const LABEL = 'block text-sm font-medium text-gray-700 dark:text-gray-300 mb-1';
const EMPTY = 'text-gray-500 dark:text-gray-400 text-xs py-2';
const ACTION_ROW = 'flex items-center justify-between';

export function StrategyTypeB() {
  const { interop } = useShell();
  const [, setTick] = useState(0);
  const [strategyReady, setStrategyReady] = useState(false);
  const page = useMemo(() => new TypeBConsole(interop, () => setTick((t) => t + 1)), [interop]);

  useEffect(() => {
    page.start(() => setStrategyReady(true)).catch((error) => console.warn(`Type-B start sequence ended: ${String(error)}`));
    return () => void page.dispose();
  }, [page]);

  return (
    <AnalysisStrategyPage
      strategyId="type_b"
      title={pageOf('type_b').title}
      strategyReady={strategyReady}
      onConnectionChanged={(connected, port) => page.onConnectionChanged(connected, port)}
      side={
        <>
          <Statistics page={page} />
          <DebugCard page={page} />
        </>
      }
    >
      <div class={CARD}>
        <h2 class="text-lg font-semibold text-gray-800 dark:text-white mb-2">Detailed Analysis Strategy</h2>
        <p class="text-gray-600 dark:text-gray-400 text-sm">
          Strategy for debugging and detailed analysis. Analyzes nested structures of all JSON responses and classifies WebSocket messages.
        </p>
      </div>
      <SenderCard page={page} />
      <ClickCard page={page} />
      <WorkflowCard card={page.workflow} connected={page.isConnected} />
      <ResultsCard page={page} />
    </AnalysisStrategyPage>
  );
}

function SenderCard({ page }: { page: TypeBConsole }) {
  const selected = page.selectedWs;
  return (
    <div class={CARD}>
      <div class={HEAD}>
        <h3 class={H3}>WebSocket Message Sender</h3>
        <button type="button" class={LINK} disabled={!page.isConnected || page.isRefreshingRegistry} onClick={() => void page.refreshWsRegistry()}>
          {page.isRefreshingRegistry ? 'Refreshing...' : 'Refresh'}
        </button>
      </div>
      {!page.isConnected ? (
        <p class={NOT_CONNECTED}>Connect to Chrome first to use WebSocket sender.</p>
      ) : (
        <>
          <div class="mb-4">
            <span class={LABEL}>WebSocket Instances (All Targets) - {page.wsRegistry.length}</span>
            {page.wsRegistry.length === 0 ? (
              <p class={EMPTY}>No WebSocket instances found in any attached target. Click Refresh to search.</p>
            ) : (
              <div class="space-y-2 max-h-40 overflow-y-auto">
                {page.wsRegistry.map((ws) => {
                  const isSelected = selected !== undefined && sameSocket(ws, selected);
                  return (
                    <button
                      type="button"
                      key={`${ws.targetId}\u0000${ws.requestId}`}
                      aria-pressed={isSelected}
                      class={`w-full text-left flex items-center p-2 rounded border cursor-pointer transition-colors ${
                        isSelected
                          ? 'border-blue-500 bg-blue-50 dark:bg-blue-900/30'
                          : 'border-gray-200 dark:border-gray-600 hover:border-gray-300 dark:hover:border-gray-500'
                      }`}
                      onClick={() => page.selectWs(ws)}
                    >
                      <div class="flex-1 min-w-0">
                        <div class="flex items-center space-x-2 flex-wrap gap-1">
                          <span class="px-1.5 py-0.5 text-xs rounded bg-gray-100 text-gray-600 dark:bg-gray-700 dark:text-gray-300" title={ws.targetId}>
                            {shortTargetId(ws.targetId)}
                          </span>
                          <span class="font-medium text-sm text-gray-800 dark:text-white" title={ws.requestId}>
                            {ws.patternName}
                          </span>
                          <span
                            class={`px-1.5 py-0.5 text-xs rounded ${
                              isOpen(ws)
                                ? 'bg-green-100 text-green-700 dark:bg-green-900/50 dark:text-green-400'
                                : 'bg-red-100 text-red-700 dark:bg-red-900/50 dark:text-red-400'
                            }`}
                          >
                            {ws.readyStateText}
                          </span>
                        </div>
                        <div class="text-xs text-gray-500 dark:text-gray-400 truncate" title={ws.url}>
                          {ws.url}
                        </div>
                      </div>
                      {isSelected && (
                        <svg class="w-5 h-5 text-blue-500 shrink-0" viewBox="0 0 20 20" fill="currentColor" aria-hidden="true">
                          <path
                            fill-rule="evenodd"
                            d="M10 18a8 8 0 100-16 8 8 0 000 16zm3.707-9.293a1 1 0 00-1.414-1.414L9 10.586 7.707 9.293a1 1 0 00-1.414 1.414l2 2a1 1 0 001.414 0l4-4z"
                            clip-rule="evenodd"
                          />
                        </svg>
                      )}
                    </button>
                  );
                })}
              </div>
            )}
          </div>
          <div class="mb-4">
            <label class={LABEL} for="typeb-message">
              JSON Message
            </label>
            <textarea
              id="typeb-message"
              rows={4}
              class="w-full px-3 py-2 border border-gray-300 dark:border-gray-600 rounded-lg text-sm font-mono dark:bg-gray-700 dark:text-white resize-none"
              placeholder={'{"type": "ping", "data": {}}'}
              value={page.messageToSend}
              onInput={(e) => page.setMessage(e.currentTarget.value)}
            />
          </div>
          <div class={ACTION_ROW}>
            <button
              type="button"
              class="px-4 py-2 bg-blue-500 text-white text-sm rounded-lg hover:bg-blue-600 transition-colors disabled:opacity-50"
              disabled={!selected || page.messageToSend.trim() === '' || page.isSending}
              onClick={() => void page.sendMessage()}
            >
              {page.isSending ? 'Sending...' : 'Send Message'}
            </button>
            <Outcome message={page.sendResultMessage} success={page.sendResultSuccess} />
          </div>
        </>
      )}
    </div>
  );
}

function ClickCard({ page }: { page: TypeBConsole }) {
  const last = page.lastClickResult;
  return (
    <div class={CARD}>
      <div class={HEAD}>
        <h3 class={H3}>DOM Click</h3>
        <button type="button" class={LINK} disabled={!page.isConnected || page.isRefreshingTargets} onClick={() => void page.refreshTargets()}>
          {page.isRefreshingTargets ? 'Refreshing...' : 'Refresh Targets'}
        </button>
      </div>
      {!page.isConnected ? (
        <p class={NOT_CONNECTED}>Connect to Chrome first to use DOM Click.</p>
      ) : (
        <>
          <div class="mb-4">
            <label class={LABEL} for="typeb-target">
              Target (page/iframe) - {page.attachedTargets.length}
            </label>
            {page.attachedTargets.length === 0 ? (
              <p class={EMPTY}>No attached targets. Click Refresh Targets.</p>
            ) : (
              <select
                id="typeb-target"
                class="w-full px-3 py-2 border border-gray-300 dark:border-gray-600 rounded-lg text-sm dark:bg-gray-700 dark:text-white"
                value={page.selectedClickTargetId}
                onChange={(e) => page.setClickTarget(e.currentTarget.value)}
              >
                <option value="">-- Select Target --</option>
                {page.attachedTargets.map((t) => (
                  <option key={t.targetId} value={t.targetId}>
                    {displayName(t)}
                  </option>
                ))}
              </select>
            )}
          </div>
          <div class="mb-4">
            <label class={LABEL} for="typeb-selector">
              CSS Selector
            </label>
            <input
              id="typeb-selector"
              type="text"
              class="w-full px-3 py-2 border border-gray-300 dark:border-gray-600 rounded-lg text-sm font-mono dark:bg-gray-700 dark:text-white"
              placeholder="button#myBtn, div.my-class, [data-id='123']"
              value={page.clickSelector}
              onInput={(e) => page.setSelector(e.currentTarget.value)}
            />
          </div>
          <div class={ACTION_ROW}>
            <button
              type="button"
              class="px-4 py-2 bg-orange-500 text-white text-sm rounded-lg hover:bg-orange-600 transition-colors disabled:opacity-50"
              disabled={page.selectedClickTargetId === '' || page.clickSelector.trim() === '' || page.isClicking}
              onClick={() => void page.executeClick()}
            >
              {page.isClicking ? 'Clicking...' : 'Click Element'}
            </button>
            <Outcome message={page.clickResultMessage} success={page.clickResultSuccess} />
          </div>
          {last && (
            <div class="mt-3 p-2 bg-gray-50 dark:bg-gray-700/50 rounded text-xs font-mono">
              <div>Selector: {last.selector}</div>
              {last.x !== undefined && last.y !== undefined && (
                <div>
                  Coordinates: ({fixed(last.x, 1)}, {fixed(last.y, 1)})
                </div>
              )}
              {last.nodeId !== undefined && <div>NodeId: {last.nodeId}</div>}
            </div>
          )}
        </>
      )}
    </div>
  );
}

function ResultCard({ result }: { result: ParseResult }) {
  const http = result.parserType === 'http';
  return (
    <div class="bg-gray-50 dark:bg-gray-700/50 rounded p-3 border border-gray-200 dark:border-gray-600">
      <div class="flex items-center justify-between mb-2">
        <div class="flex items-center space-x-2">
          <span
            class={`px-2 py-0.5 rounded text-xs font-medium ${
              http ? 'bg-blue-100 text-blue-700 dark:bg-blue-900/50 dark:text-blue-300' : 'bg-purple-100 text-purple-700 dark:bg-purple-900/50 dark:text-purple-300'
            }`}
          >
            {result.parserType.toUpperCase()}
          </span>
          <span class="text-xs text-gray-500 dark:text-gray-400">{result.contentLength} bytes</span>
        </div>
        <span class="text-xs text-gray-400">{result.timestamp}</span>
      </div>
      <div class="text-sm text-gray-700 dark:text-gray-300 font-mono truncate mb-2" title={result.url}>
        {result.url}
      </div>
      {result.data !== undefined && result.data !== null && (
        <details class="text-xs">
          <summary class="cursor-pointer text-gray-500 hover:text-gray-700 dark:text-gray-400 dark:hover:text-gray-300">View Data</summary>
          <pre class="mt-2 p-2 bg-gray-100 dark:bg-gray-800 rounded overflow-x-auto text-gray-600 dark:text-gray-400">
            {JSON.stringify(result.data, null, 2)}
          </pre>
        </details>
      )}
    </div>
  );
}

function ResultsCard({ page }: { page: TypeBConsole }) {
  return (
    <div class={CARD}>
      <div class={HEAD}>
        <h3 class={H3}>Detailed Results</h3>
        <button type="button" class="text-sm text-gray-500 hover:text-gray-700 dark:text-gray-400 dark:hover:text-gray-300" onClick={() => page.clearResults()}>
          Clear
        </button>
      </div>
      <div class="space-y-3 max-h-[500px] overflow-y-auto">
        {page.parseResults.length === 0 ? (
          <p class="text-gray-500 dark:text-gray-400 text-sm text-center py-8">No parse results yet. Connect to Chrome to start monitoring.</p>
        ) : (
          page.parseResults.slice(0, DRAWN_RESULTS).map((r, i) => <ResultCard key={i} result={r} />)
        )}
      </div>
    </div>
  );
}

function Statistics({ page }: { page: TypeBConsole }) {
  const rows: [string, number][] = [
    ['HTTP Count', page.httpCount],
    ['WS Count', page.wsCount],
    ['Total', page.parseResults.length],
  ];
  return (
    <div class={CARD}>
      <h3 class="text-lg font-semibold text-gray-800 dark:text-white mb-3">Statistics</h3>
      <div class="space-y-2 text-sm">
        {rows.map(([label, value]) => (
          <div key={label} class="flex justify-between">
            <span class="text-gray-600 dark:text-gray-400">{label}</span>
            <span class="font-medium text-gray-800 dark:text-white">{value}</span>
          </div>
        ))}
      </div>
    </div>
  );
}

function DebugCard({ page }: { page: TypeBConsole }) {
  const shown = page.debugLogs.slice(-SHOWN_LOG_LINES).reverse();
  return (
    <div class="bg-yellow-50 dark:bg-yellow-900/20 rounded-lg shadow p-4 border border-yellow-200 dark:border-yellow-800">
      <div class="flex items-center justify-between mb-2">
        <span class="text-sm font-semibold text-yellow-800 dark:text-yellow-200">Debug Log ({page.debugLogs.length})</span>
        <div class="flex space-x-2">
          <button
            type="button"
            class="text-xs text-blue-600 hover:text-blue-800 disabled:opacity-50"
            disabled={!page.isConnected || !page.selectedWs}
            onClick={() => void page.debugCheckJsRegistry()}
          >
            Check JS
          </button>
          <button type="button" class="text-xs text-yellow-600 hover:text-yellow-800" onClick={() => page.clearDebugLogs()}>
            Clear
          </button>
        </div>
      </div>
      <div class="max-h-64 overflow-y-auto text-xs font-mono space-y-1" data-testid="debug-log">
        {shown.length === 0 ? (
          <div class="text-yellow-600 dark:text-yellow-400">No logs yet.</div>
        ) : (
          shown.map((line, i) => (
            <div key={page.debugLogs.length - i} class="text-yellow-700 dark:text-yellow-300 break-all">
              {line}
            </div>
          ))
        )}
      </div>
    </div>
  );
}

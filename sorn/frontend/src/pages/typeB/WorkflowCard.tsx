// The Type-B workflow card: editor, Execute/Abort/Validate and the progress
// panel fed by the engine's progress events.
import { Outcome } from './Outcome';
import type { WorkflowCardState } from './workflowCardState';
import { WORKFLOW_PLACEHOLDER, barPercent, stepRowText } from './workflowView';

const BUTTON = 'px-4 py-2 text-white text-sm rounded-lg transition-colors disabled:opacity-50';

export function WorkflowCard({ card, connected }: { card: WorkflowCardState; connected: boolean }) {
  const blank = card.json.trim() === '';
  return (
    <div class="bg-white dark:bg-gray-800 rounded-lg shadow p-4">
      <div class="flex items-center justify-between mb-4">
        <h3 class="text-lg font-semibold text-gray-800 dark:text-white">Workflow Automation</h3>
        <div class="flex items-center space-x-2">
          {card.isRunning && (
            <span class="text-sm text-blue-500 animate-pulse">
              Running... ({card.currentStep}/{card.totalSteps})
            </span>
          )}
        </div>
      </div>
      {!connected ? (
        <p class="text-gray-500 dark:text-gray-400 text-sm text-center py-4">Connect to Chrome first to use Workflow Automation.</p>
      ) : (
        <>
          <div class="mb-4">
            <label class="block text-sm font-medium text-gray-700 dark:text-gray-300 mb-1" for="typeb-workflow">
              Workflow JSON
            </label>
            <textarea
              id="typeb-workflow"
              rows={8}
              class={`w-full px-3 py-2 border rounded-lg text-sm font-mono dark:bg-gray-700 dark:text-white resize-y ${
                card.jsonError !== undefined ? 'border-red-500' : 'border-gray-300 dark:border-gray-600'
              }`}
              placeholder={WORKFLOW_PLACEHOLDER}
              value={card.json}
              onInput={(e) => card.setJson(e.currentTarget.value)}
            />
            {card.jsonError !== undefined && <p class="text-red-500 text-xs mt-1">{card.jsonError}</p>}
          </div>
          <div class="flex items-center justify-between mb-4">
            <div class="flex space-x-2">
              <button type="button" class={`${BUTTON} bg-green-500 hover:bg-green-600`} disabled={card.isRunning || blank} onClick={() => void card.execute()}>
                {card.isRunning ? 'Running...' : 'Execute Workflow'}
              </button>
              <button type="button" class={`${BUTTON} bg-red-500 hover:bg-red-600`} disabled={!card.isRunning} onClick={() => void card.abort()}>
                Abort
              </button>
              <button type="button" class={`${BUTTON} bg-gray-500 hover:bg-gray-600`} disabled={card.isRunning || blank} onClick={() => void card.validate()}>
                Validate
              </button>
            </div>
            <Outcome message={card.resultMessage} success={card.resultSuccess} />
          </div>
          {(card.isRunning || card.stepResults.length > 0) && (
            <div class="border border-gray-200 dark:border-gray-600 rounded-lg p-3">
              <h4 class="text-sm font-medium text-gray-700 dark:text-gray-300 mb-2">Execution Progress</h4>
              {card.totalSteps > 0 && (
                <div class="w-full bg-gray-200 dark:bg-gray-700 rounded-full h-2 mb-3">
                  <div class="bg-blue-500 h-2 rounded-full transition-all duration-300" style={`width: ${barPercent(card.currentStep, card.totalSteps)}%`} />
                </div>
              )}
              <div class="space-y-2 max-h-48 overflow-y-auto text-xs font-mono">
                {card.stepResults.map((step, i) => (
                  <div
                    key={i}
                    class={`flex items-start space-x-2 p-2 rounded ${step.success ? 'bg-green-50 dark:bg-green-900/20' : 'bg-red-50 dark:bg-red-900/20'}`}
                  >
                    <span class={step.success ? 'text-green-600' : 'text-red-600'}>[{step.stepIndex}]</span>
                    <div class="flex-1">
                      <span
                        class={step.success ? 'text-green-700 dark:text-green-400' : 'text-red-700 dark:text-red-400'}
                        title={step.success ? (step.matchedTargetUrl ?? '') : undefined}
                      >
                        {stepRowText(step)}
                      </span>
                      <span class="text-gray-500 ml-2">({step.executionTimeMs} ms)</span>
                    </div>
                  </div>
                ))}
              </div>
            </div>
          )}
        </>
      )}
    </div>
  );
}

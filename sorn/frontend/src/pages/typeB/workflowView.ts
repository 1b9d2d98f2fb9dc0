// Texts of the workflow card, from results and progress as the engine
// reports them.
import type { FlowStepResult, WorkflowResult } from '../../services/models';

export function outcomeText(result: WorkflowResult): string {
  if (result.success) {
    return `Completed: ${result.completedSteps}/${result.totalSteps} steps in ${result.totalExecutionTimeMs}ms`;
  }
  const last = result.stepResults[result.stepResults.length - 1];
  return `Failed at step ${result.completedSteps}: ${result.abortReason ?? last?.error ?? ''}`;
}

export function barPercent(current: number, total: number): number {
  return total > 0 ? Math.trunc((current * 100) / total) : 0;
}

// Absent places stay empty.
export const fixed = (n: number | undefined, digits = 0) => (n === undefined ? '' : n.toFixed(digits));

export function cutUrl(url: string): string {
  return url.length > 50 ? `${url.slice(0, 50)}...` : url;
}

// The body of a step row, without its index and time.
export function stepRowText(step: FlowStepResult): string {
  if (!step.success) return `FAILED: ${step.error ?? ''}`;
  return `OK - ${cutUrl(step.matchedTargetUrl ?? '')} (${fixed(step.x)}, ${fixed(step.y)})`;
}

export const WORKFLOW_PLACEHOLDER = JSON.stringify(
  {
    flows: [
      { action: 'click', target: '^http[s]?://test', selector: '#main div.item', before: 1000, after: 2000 },
      { action: 'close', target: '^http[s]?://popup', before: 500 },
    ],
  },
  null,
  2,
);

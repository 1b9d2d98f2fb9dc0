// The workflow card's state and actions; it lives in the Type-B page, reads
// the page's connection flag and writes to the page's debug log.
import type { FlowStepResult, WorkflowProgressEvent } from '../../services/models';
import type { NativeInterop } from '../../services/nativeInterop';
import { show } from './debugLog';
import { outcomeText } from './workflowView';
import { readWorkflowText } from './workflowText';

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

export class WorkflowCardState {
  json = '';
  jsonError: string | undefined;
  isRunning = false;
  currentStep = 0;
  totalSteps = 0;
  resultMessage = '';
  resultSuccess = false;
  stepResults: FlowStepResult[] = [];

  constructor(
    private readonly interop: NativeInterop,
    private readonly addLog: (text: string) => void,
    private readonly rerender: () => void,
    // False once the page is left: its actions then call the core no more.
    private readonly alive: () => boolean,
  ) {}

  setJson(text: string) {
    this.json = text;
    this.rerender();
  }

  private outcome(message: string, success: boolean) {
    this.resultMessage = message;
    this.resultSuccess = success;
  }

  async validate() {
    if (!this.alive()) return;
    this.addLog('★ ValidateWorkflowJson');
    this.jsonError = undefined;
    const reply = await this.interop.validateWorkflowJson(this.json);
    if (reply.valid && reply.config) {
      const n = reply.config.flows.length;
      this.outcome(`Valid: ${n} steps`, true);
      this.addLog(`Validation OK: ${n} steps`);
    } else {
      this.jsonError = reply.error ?? '';
      this.outcome('Validation failed', false);
      this.addLog(`Validation FAILED: ${show(reply.error)}`);
    }
    this.rerender();
  }

  async execute() {
    if (!this.alive()) return;
    this.addLog('★ ExecuteWorkflow started');
    this.jsonError = undefined;
    this.stepResults = [];
    this.outcome('', false);
    this.currentStep = 0;
    const reading = readWorkflowText(this.json);
    if ('error' in reading) {
      this.jsonError = reading.error;
      this.addLog(`ERROR parsing JSON: ${reading.error}`);
      this.rerender();
      return;
    }
    if (reading.config.flows.length === 0) {
      this.jsonError = 'No flows defined';
      this.addLog('ERROR: No flows defined');
      this.rerender();
      return;
    }
    this.totalSteps = reading.config.flows.length;
    this.isRunning = true;
    this.rerender();
    this.addLog(`Executing workflow with ${this.totalSteps} steps...`);
    try {
      const result = await this.interop.executeWorkflow(reading.config);
      this.outcome(outcomeText(result), result.success);
      this.addLog(`Workflow result: success=${show(result.success)}, completed=${result.completedSteps}/${result.totalSteps}`);
    } catch (error) {
      this.addLog(`ERROR ExecuteWorkflow: ${errorText(error)}`);
      this.outcome(`Error: ${errorText(error)}`, false);
    } finally {
      this.isRunning = false;
      this.rerender();
    }
  }

  async abort() {
    if (!this.alive()) return;
    this.addLog('★ AbortWorkflow');
    try {
      await this.interop.abortWorkflow();
      this.outcome('Workflow aborted', false);
    } catch (error) {
      this.addLog(`ERROR AbortWorkflow: ${errorText(error)}`);
    }
    this.rerender();
  }

  // Every run's progress, scheduled runs included.
  onProgress(event: WorkflowProgressEvent) {
    this.addLog(`★ WorkflowProgress: step=${event.currentStep}/${event.totalSteps}, status=${event.status}`);
    this.currentStep = event.currentStep;
    this.totalSteps = event.totalSteps;
    if (event.stepResult) this.stepResults = [...this.stepResults, event.stepResult];
    if (event.status === 'completed' || event.status === 'failed') this.isRunning = false;
    this.rerender();
  }
}

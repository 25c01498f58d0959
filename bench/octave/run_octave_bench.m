function run_octave_bench(reps, module)
%RUN_OCTAVE_BENCH  Time each module against the vectorised Octave code a user
%   would write instead. Every module of modules.txt contributes its cases,
%   <folder>/bench/bench_<name>_cases.m (only MODULE's when it is given, e.g.
%   'normalizeColumns');
%   module and peer runs are interleaved, each on freshly prepared inputs made
%   outside the timer. Prints per case the two medians, their ratio
%   (peer / module) and, last, the geometric mean of the ratios. The in-place
%   warnings are off for the run: the cases call the in-place forms on
%   purpose.
  if nargin < 1
    reps = 15;
  end
  if nargin < 2
    module = '*';
  end
  quiet = {'normalizeColumns:inPlace', 'pairwiseWeights:inPlace'};
  states = cellfun(@(id) warning('query', id), quiet);
  restore = onCleanup(@() arrayfun(@(s) warning(s.state, s.identifier), states));
  cellfun(@(id) warning('off', id), quiet);
  here = fileparts(mfilename('fullpath'));
  root = fileparts(fileparts(here));
  addpath(root);
  [names, folders] = mexkit.moduleList();
  if ~strcmp(module, '*')
    keep = strcmp(names, module);
    if ~any(keep)
      error('mexkit:bench', 'no module %s in modules.txt', module);
    end
    names = names(keep);
    folders = folders(keep);
  end
  cases = {};
  for k = 1:numel(names)
    file = fullfile(root, folders{k}, 'bench', ['bench_' names{k} '_cases.m']);
    if ~exist(file, 'file')
      error('mexkit:bench', 'module %s has no benchmark cases (%s)', names{k}, file);
    end
    addpath(fileparts(file));
    cases = [cases, feval(['bench_' names{k} '_cases'])];
  end
  printf('%-70s %12s %12s %9s\n', 'case', 'module (ms)', 'peer (ms)', 'ratio');
  ratios = zeros(1, numel(cases));
  for k = 1:numel(cases)
    c = cases{k};
    tm = zeros(1, reps);
    tp = zeros(1, reps);
    % One untimed warm-up of each.
    c.module(c.prepare());
    c.peer(c.prepare());
    for r = 1:reps
      in = c.prepare();
      t0 = tic; c.module(in); tm(r) = toc(t0);
      in = c.prepare();
      t0 = tic; c.peer(in); tp(r) = toc(t0);
    end
    ratios(k) = median(tp) / median(tm);
    printf('%-70s %12.3f %12.3f %9.2f\n', c.name, 1e3 * median(tm), 1e3 * median(tp), ratios(k));
    fflush(stdout);
  end
  printf('geometric mean of peer / module over %d cases: %.2f\n', numel(cases), ...
         exp(mean(log(ratios))));
end

function varargout = worked_example(varargin)
%WORKED_EXAMPLE  The worked example in a checkout: mexkitExample under its old name.
%   WORKED_EXAMPLE(...) is mexkitExample(...), with the same arguments and
%   results (see mexkitExample --help). The Octave package and the MATLAB
%   archives ship mexkitExample; this name stays for the checkout's scripts
%   (scripts/run_example.sh).
  [varargout{1:nargout}] = mexkitExample(varargin{:});
end
